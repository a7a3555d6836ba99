// Drawing a drive's history as SVG: two panels sharing the time axis (temperature above, failure
// counters below), a strip of verdict colours and self-test marks on top.
#include "HistoryPlot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

#include "DriveText.h"
#include "HistoryAccess.h"
#include "OvixSmartHealth.h"

namespace ovix::cli {

namespace {

// Turns one drive's stored history into a complete SVG document, returned as a string. DrawHistory
// writes the elements in paint order, later ones lying over earlier ones: heading, verdict strip,
// self-test marks, temperature panel, counter panel. Stored changes become steps through StepsOf,
// Range widens the value bounds over them, and Canvas maps times and values to pixels, so the
// strip and both panels share one time scale. Text that comes from the drive or the labeller
// passes through Escaped before it enters the markup.
constexpr int kWidth = 960;
constexpr int kHeight = 640;
constexpr int kLeft = 70;
constexpr int kRight = 190;  // room for the legend
// 960 - 70 - 190 = 700 pixels, so the time axis runs from x 70 to x 770 and the legend starts to
// the right of that.
constexpr int kPlotWidth = kWidth - kLeft - kRight;
struct Panel {
  int Top;
  int Height;
};
// The three areas must not overlap: strip 56 to 84, temperature 110 to 330, counters 380 to 580.
// The gaps also hold the titles, 6 pixels above each panel, and the time labels at y 598 still fit
// the page height of 640.
constexpr Panel kStrip = {56, 28};
constexpr Panel kTemperature = {110, 220};
constexpr Panel kCounters = {380, 200};

constexpr const char* kCounterColours[] = {"#d62728", "#9467bd", "#ff7f0e", "#8c564b", "#e377c2", "#17becf", "#bcbd22"};

std::string Escaped(const std::string& text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string Number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", value);
  return text;
}

// Any other word, "unknown" included, is drawn grey.
const char* VerdictColour(const std::string& verdict) {
  if (verdict == "good") return "#2ca02c";
  if (verdict == "caution") return "#ffbf00";
  if (verdict == "bad") return "#d62728";
  return "#999999";
}

struct Step {
  history::Seconds Time;
  double Value;
};

// A field's values as steps over the period: the value in force at the start, then each change.
std::vector<Step> StepsOf(const history::FieldSeries& series, int field, const FieldDecoder& decode,
                          history::Seconds since) {
  std::vector<Step> steps;
  // Pinning the earlier value to the start of the period makes the curve begin at the left edge.
  // Without one it begins at the first change inside the period, and with no changes either the
  // list stays empty, which DrawHistory takes as nothing to draw.
  if (series.Before) steps.push_back({since, static_cast<double>(decode(field, series.Before->Value.Raw))});
  for (const history::FieldPoint& point : series.Points) {
    steps.push_back({point.Time, static_cast<double>(decode(field, point.Value.Raw))});
  }
  return steps;
}

class Canvas {
 public:
  // The end is kept at least one second after the start, so X never divides by zero when both are
  // the same.
  Canvas(history::Seconds since, history::Seconds until) : since_(since), until_(std::max(until, since + 1)) {}

  // Linear from the left edge: with a period of 1000 seconds, second 500 lands at 70 + 500 * 700 /
  // 1000 = 420. Times outside the period are not clamped here, which is why DrawHistory clamps a
  // verdict's start itself.
  double X(history::Seconds time) const {
    return kLeft + static_cast<double>(time - since_) * kPlotWidth / static_cast<double>(until_ - since_);
  }
  // SVG's y grows downwards, so low sits on the panel's bottom edge and high on its top. In the
  // temperature panel with bounds 20 and 60, a value of 40 gives 330 - 20 * 220 / 40 = 220. The
  // tiny floor on the divisor covers equal bounds.
  static double Y(const Panel& panel, double value, double low, double high) {
    return panel.Top + panel.Height - (value - low) * panel.Height / std::max(high - low, 1e-9);
  }

  // The steps as a polyline held flat until the next change, and on to the period's last reading.
  std::string Path(const std::vector<Step>& steps, history::Seconds end, const Panel& panel, double low,
                   double high) const {
    std::ostringstream points;
    for (std::size_t i = 0; i < steps.size(); ++i) {
      const double y = Y(panel, steps[i].Value, low, high);
      points << Number(X(steps[i].Time)) << ',' << Number(y) << ' ';
      // Each step yields two points at the same height, which makes changes vertical jumps. Steps
      // (0, 5) and (10, 7) with end 20 give 5 at times 0 and 10, then 7 at 10 and 20. The maximum
      // below keeps a segment from running backwards when end lies before the step.
      const history::Seconds next = i + 1 < steps.size() ? steps[i + 1].Time : end;
      points << Number(X(std::max(next, steps[i].Time))) << ',' << Number(y) << ' ';
    }
    return points.str();
  }

  void Axes(std::ostream& svg, const Panel& panel, double low, double high, const std::string& title) const {
    svg << "<rect x=\"" << kLeft << "\" y=\"" << panel.Top << "\" width=\"" << kPlotWidth << "\" height=\""
        << panel.Height << "\" fill=\"none\" stroke=\"#444\"/>\n";
    svg << "<text x=\"" << kLeft << "\" y=\"" << panel.Top - 6 << "\" font-size=\"13\">" << Escaped(title)
        << "</text>\n";
    // Five grid lines at the quarters of the range, both ends included: bounds 15 and 55 are
    // labelled 15, 25, 35, 45 and 55. Labels are rounded to whole numbers, while the lines stay at
    // the exact value.
    for (int tick = 0; tick <= 4; ++tick) {
      const double value = low + (high - low) * tick / 4.0;
      const double y = Y(panel, value, low, high);
      svg << "<line x1=\"" << kLeft - 4 << "\" y1=\"" << Number(y) << "\" x2=\"" << kLeft + kPlotWidth << "\" y2=\""
          << Number(y) << "\" stroke=\"#ddd\"/>\n";
      svg << "<text x=\"" << kLeft - 8 << "\" y=\"" << Number(y + 4) << "\" font-size=\"11\" text-anchor=\"end\">"
          << std::llround(value) << "</text>\n";
    }
  }

  void TimeAxis(std::ostream& svg, const Panel& panel) const {
    for (int tick = 0; tick <= 4; ++tick) {
      // Multiplying before dividing puts tick 4 exactly on until_.
      const history::Seconds time = since_ + (until_ - since_) * tick / 4;
      const double x = X(time);
      svg << "<line x1=\"" << Number(x) << "\" y1=\"" << panel.Top + panel.Height << "\" x2=\"" << Number(x)
          << "\" y2=\"" << panel.Top + panel.Height + 4 << "\" stroke=\"#444\"/>\n";
      svg << "<text x=\"" << Number(x) << "\" y=\"" << panel.Top + panel.Height + 18
          << "\" font-size=\"11\" text-anchor=\"middle\">" << UtcText(time) << "</text>\n";
    }
  }

 private:
  history::Seconds since_;
  history::Seconds until_;
};

// Only widens the bounds it is handed, so the caller must seed them; an empty list leaves them as
// they were.
void Range(const std::vector<Step>& steps, double& low, double& high) {
  for (const Step& step : steps) {
    low = std::min(low, step.Value);
    high = std::max(high, step.Value);
  }
}

}  // namespace

bool IsPlottedCounter(int field) {
  // Numbers 1 to 255 are ATA attribute ids. The range check must come before the cast, which would
  // otherwise wrap a larger field number into an attribute's id.
  if (field >= 1 && field <= 255) return health::IsFailureCounter(static_cast<std::uint8_t>(field));
  return field == history::kErrorCountField || field == history::kNvmeMediaErrors ||
         field == history::kNvmeErrorLogEntries;
}

std::string DrawHistory(const HistoryView& view, const FieldLabeller& label, const FieldDecoder& decode) {
  const history::DriveHistory& h = view.History;
  const Canvas canvas(view.Since, view.Until);
  // Curves and the last verdict stop at the last stored reading, not at the right edge, so no
  // value is drawn for a time nobody read. Without a reading the period's end stands in.
  const history::Seconds end = h.Last.value_or(view.Until);
  std::ostringstream svg;
  svg << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      << "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"" << kWidth << "\" height=\"" << kHeight
      << "\" viewBox=\"0 0 " << kWidth << ' ' << kHeight << "\" font-family=\"sans-serif\">\n"
      << "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
  const std::string model = h.Drive.Identity.Model.empty() ? "no model" : ToUtf8(h.Drive.Identity.Model);
  svg << "<text x=\"" << kLeft << "\" y=\"26\" font-size=\"16\" font-weight=\"bold\">"
      << Escaped(model + ", serial " + ToUtf8(h.Drive.Identity.Serial)) << "</text>\n";
  svg << "<text x=\"" << kLeft << "\" y=\"44\" font-size=\"12\">"
      << Escaped(UtcText(view.Since) + " to " + UtcText(view.Until) + " UTC, " + std::to_string(h.Readings) +
                 " readings")
      << "</text>\n";

  // Verdict strip: each verdict's colour from its change to the next; self-test results as ticks.
  svg << "<text x=\"" << kLeft - 8 << "\" y=\"" << kStrip.Top + 12 << "\" font-size=\"11\" text-anchor=\"end\">verdict</text>\n";
  for (std::size_t i = 0; i < h.Verdicts.size(); ++i) {
    // A verdict that began before the period is drawn from the left edge, while its tooltip keeps
    // the real time. The width is at least one pixel, so a short-lived verdict still shows.
    const double x0 = canvas.X(std::max(h.Verdicts[i].Time, view.Since));
    const double x1 = canvas.X(i + 1 < h.Verdicts.size() ? h.Verdicts[i + 1].Time : end);
    svg << "<rect class=\"verdict\" x=\"" << Number(x0) << "\" y=\"" << kStrip.Top << "\" width=\""
        << Number(std::max(x1 - x0, 1.0)) << "\" height=\"14\" fill=\"" << VerdictColour(h.Verdicts[i].Verdict)
        << "\"><title>" << Escaped(h.Verdicts[i].Verdict + " from " + UtcText(h.Verdicts[i].Time)) << "</title></rect>\n";
  }
  if (const auto tests = h.Fields.find(history::kSelfTestStatusField); tests != h.Fields.end()) {
    for (const history::FieldPoint& point : tests->second.Points) {
      // The upper four bits of the ATA status byte hold the result, the lower four the part
      // remaining. Raw 116 is 0x74, so code 7: a failure, drawn red like 3 to 8. Code 0 is green,
      // and aborted or interrupted tests (1 and 2) are grey.
      const auto code = static_cast<unsigned>(point.Value.Raw >> 4);
      if (code == 15) continue;  // running: the result follows
      const char* colour = code == 0 ? "#2ca02c" : (code >= 3 && code <= 8) ? "#d62728" : "#999999";
      const double x = canvas.X(point.Time);
      svg << "<path class=\"selftest\" d=\"M" << Number(x) << ',' << kStrip.Top + 16 << " l-5,10 h10 z\" fill=\""
          << colour << "\"><title>self-test result " << code << " at " << UtcText(point.Time) << "</title></path>\n";
      // Also across the panels, so a result lines up with the curves.
      svg << "<line x1=\"" << Number(x) << "\" y1=\"" << kTemperature.Top << "\" x2=\"" << Number(x) << "\" y2=\""
          << kCounters.Top + kCounters.Height << "\" stroke=\"" << colour << "\" stroke-dasharray=\"3,3\"/>\n";
    }
  }

  // Temperature: the first temperature field the drive has.
  std::vector<Step> temperature;
  int temperatureField = 0;
  // Order is preference: a later field is tried only if the earlier ones are absent or have no
  // steps in the period. temperatureField may therefore name a field without steps, and is used
  // only when temperature is not empty.
  for (const int field : {194, 190, static_cast<int>(history::kNvmeTemperatureKelvin)}) {
    if (const auto found = h.Fields.find(field); found != h.Fields.end()) {
      temperature = StepsOf(found->second, field, decode, view.Since);
      temperatureField = field;
      if (!temperature.empty()) break;
    }
  }
  // The bounds start inverted so that the first step sets both.
  double low = 1e300, high = -1e300;
  Range(temperature, low, high);
  if (temperature.empty()) low = 20, high = 50;
  low = std::floor(low / 5) * 5 - 5;
  high = std::ceil(high / 5) * 5 + 5;
  canvas.Axes(svg, kTemperature, low, high, "Temperature (\u00b0C)");
  if (!temperature.empty()) {
    // A day's summary spans its least and greatest: drawn as a band behind the line.
    for (const history::FieldPoint& point : h.Fields.at(temperatureField).Points) {
      // Only points that carry both extremes are summaries; a plain reading gets no band.
      if (!point.RawMin || !point.RawMax) continue;
      const double top = Canvas::Y(kTemperature, static_cast<double>(decode(temperatureField, *point.RawMax)), low, high);
      const double bottom = Canvas::Y(kTemperature, static_cast<double>(decode(temperatureField, *point.RawMin)), low, high);
      svg << "<rect x=\"" << Number(canvas.X(point.Time) - 1) << "\" y=\"" << Number(top) << "\" width=\"2\" height=\""
          << Number(std::max(bottom - top, 1.0)) << "\" fill=\"#9ecae1\"/>\n";
    }
    svg << "<polyline class=\"curve\" fill=\"none\" stroke=\"#1f77b4\" stroke-width=\"2\" points=\""
        << canvas.Path(temperature, end, kTemperature, low, high) << "\"/>\n";
  } else {
    svg << "<text x=\"" << kLeft + 10 << "\" y=\"" << kTemperature.Top + 20 << "\" font-size=\"12\">no temperature in this period</text>\n";
  }

  // Failure counters.
  std::vector<std::pair<int, std::vector<Step>>> counters;
  // Starting at 1 keeps the axis from collapsing when every counter is 0.
  double countHigh = 1;
  for (const auto& [field, series] : h.Fields) {
    if (!IsPlottedCounter(field)) continue;
    std::vector<Step> steps = StepsOf(series, field, decode, view.Since);
    if (steps.empty()) continue;
    // The lower bound is thrown away, because the axis floor is derived from countHigh below.
    double ignored = 0;
    Range(steps, ignored, countHigh);
    counters.emplace_back(field, std::move(steps));
  }
  // Leaves about a tenth of headroom: a highest count of 8 gives ceil(8.8) = 9 and a floor of
  // -0.36, which lifts the zero line nearly 8 pixels above the frame.
  countHigh = std::ceil(countHigh * 1.1);
  // A little below zero, so that a counter at 0 shows above the panel's frame.
  const double countLow = -countHigh * 0.04;
  canvas.Axes(svg, kCounters, countLow, countHigh, "Failure counters");
  canvas.TimeAxis(svg, kCounters);
  int legendY = kCounters.Top + 10;
  for (std::size_t i = 0; i < counters.size(); ++i) {
    // The colours repeat after seven, so an eighth counter shares the first one's; curve and
    // legend entry use the same index.
    const char* colour = kCounterColours[i % std::size(kCounterColours)];
    svg << "<polyline class=\"curve\" fill=\"none\" stroke=\"" << colour << "\" stroke-width=\"2\" points=\""
        << canvas.Path(counters[i].second, end, kCounters, countLow, countHigh) << "\"/>\n";
    svg << "<rect x=\"" << kLeft + kPlotWidth + 12 << "\" y=\"" << legendY - 9 << "\" width=\"12\" height=\"4\" fill=\""
        << colour << "\"/>\n<text x=\"" << kLeft + kPlotWidth + 28 << "\" y=\"" << legendY - 4 << "\" font-size=\"11\">"
        << Escaped(ToUtf8(label(counters[i].first))) << "</text>\n";
    legendY += 16;
  }
  if (counters.empty()) {
    svg << "<text x=\"" << kLeft + 10 << "\" y=\"" << kCounters.Top + 20 << "\" font-size=\"12\">no failure counter in this period</text>\n";
  }
  svg << "</svg>\n";
  return svg.str();
}

}  // namespace ovix::cli
