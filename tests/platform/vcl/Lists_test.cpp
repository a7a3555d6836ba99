// TList and TStringList: indexed access, the split of a text into lines and the comma text.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Classes.h"

namespace {

using Lines = std::vector<std::string>;

// Checks the pointer list and the string list through their public calls, mostly with tables of
// input and expected result. ListOf fills a list by Add and LinesOf reads it by Get, so the
// writing tests do not depend on the parsers and the parsing tests do not depend on the writers.
// Only the round-trip test joins GetCommaText and SetCommaText. Where a parser is tested, the list
// already holds an entry, which must be gone afterwards.
Lines LinesOf(const TStringList& list) {
  Lines lines;
  for (int i = 0; i < list.GetCount(); ++i) lines.push_back(list.Get(i));
  return lines;
}

TStringList ListOf(const Lines& lines) {
  TStringList list;
  for (const std::string& line : lines) list.Add(line);
  return list;
}

TEST(ListTest, AddGetPutDelete) {
  // The items are local variables, so the list must not free what Delete and Clear take out.
  int a = 1, b = 2, c = 3;
  TList list;
  EXPECT_EQ(list.Add(&a), 0);
  EXPECT_EQ(list.Add(&b), 1);
  EXPECT_EQ(list.Add(nullptr), 2);  // null is an item like any other
  list.Put(2, &c);
  // The list goes from a, b, c to b, c: later items move down by one, so b is now at index 0.
  list.Delete(0);
  ASSERT_EQ(list.GetCount(), 2);
  EXPECT_EQ(list.Get(0), &b);
  EXPECT_EQ(list.Get(1), &c);
  list.Clear();
  EXPECT_EQ(list.GetCount(), 0);
}

TEST(ListTest, EveryIndexedAccessChecksItsIndex) {
  int item = 0;
  TList list;
  list.Add(&item);
  TStringList strings;
  strings.Add("only");
  struct Case {
    const char* what;
    int index;
    // The index is passed in rather than fixed in the lambda, so the call and the expected message
    // use the same number. The lists are captured by reference, so a change made by a call that
    // should have failed shows in the checks after the loop.
    std::function<void(int)> access;
  };
  const Case kCases[] = {
      {"TList::Get", 1, [&](int i) { list.Get(i); }},
      {"TList::Get", -1, [&](int i) { list.Get(i); }},
      {"TList::Put", 1, [&](int i) { list.Put(i, nullptr); }},
      {"TList::Delete", 5, [&](int i) { list.Delete(i); }},
      {"TStringList::Get", 1, [&](int i) { strings.Get(i); }},
      {"TStringList::Put", -2, [&](int i) { strings.Put(i, "x"); }},
  };
  for (const Case& c : kCases) {
    try {
      c.access(c.index);
      ADD_FAILURE() << c.what << " accepted index " << c.index;
    } catch (const EListError& error) {
      EXPECT_EQ(std::string(error.what()), "List index out of bounds (" + std::to_string(c.index) + ")")
          << c.what;
    }
  }
  // A rejected Put or Delete must leave the contents alone.
  EXPECT_EQ(list.GetCount(), 1);
  EXPECT_EQ(strings.Get(0), "only");
}

TEST(StringListTest, GetTextEndsEveryLineWithCrLf) {
  EXPECT_EQ(ListOf({}).GetText(), "");
  // One empty line and no lines at all give different texts, so the two can be told apart when
  // read back.
  EXPECT_EQ(ListOf({""}).GetText(), "\r\n");
  EXPECT_EQ(ListOf({"a", "", "b"}).GetText(), "a\r\n\r\nb\r\n");
}

TEST(StringListTest, SetTextSplitsAtEveryKindOfLineBreak) {
  struct Case {
    std::string text;
    Lines lines;
  };
  // The explicit lengths keep the zero byte in the string, where construction from a plain literal
  // would stop at it. Reading ends at that byte, so the line break and the text behind it yield no
  // lines.
  const Case kCases[] = {
      {"", {}},
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\nb\n", {"a", "b"}},
      {"a\rb\r", {"a", "b"}},
      {"last line without break", {"last line without break"}},
      {"a\r\nb", {"a", "b"}},
      {"\r\n", {""}},
      {"a\r\n\r\nb", {"a", "", "b"}},
      {"a\r\r\nb", {"a", "", "b"}},  // CR alone, then CR LF
      {"a\n\rb", {"a", "", "b"}},    // LF then CR are two breaks
      {std::string("ab\0cd\r\nef", 10), {"ab"}},
      {std::string("\0abc", 4), {}},
      {"tab\tand \x01 stay", {"tab\tand \x01 stay"}},
  };
  for (const Case& c : kCases) {
    TStringList list;
    // Shows that SetText replaces the contents instead of appending, even when the new text is
    // empty.
    list.Add("previous content");
    list.SetText(c.text);
    EXPECT_EQ(LinesOf(list), c.lines) << "text: " << c.text;
  }
}

TEST(StringListTest, CommaTextQuotesFieldsThatNeedIt) {
  struct Case {
    Lines fields;
    std::string text;
  };
  // A single empty field is written as a pair of quotes, since an empty text stands for a list
  // without fields. Next to other fields the commas already mark it, so it stays bare, as in a,,b.
  const Case kCases[] = {
      {{}, ""},
      {{""}, "\"\""},
      {{"Temperature", "253", "253", "0", "35"}, "Temperature,253,253,0,35"},
      {{"Spin Up Time", "100"}, "\"Spin Up Time\",100"},
      {{"Vendor specific: 14"}, "\"Vendor specific: 14\""},
      {{"say \"hi\""}, "\"say \"\"hi\"\"\""},
      {{"a,b"}, "\"a,b\""},
      {{"tab\there"}, "\"tab\there\""},
      {{"\x01"}, "\"\x01\""},
      {{"\x1f"}, "\"\x1f\""},
      {{"quote\"inside"}, "\"quote\"\"inside\""},
      {{"\x7f", "\xe4", "semi;colon"}, "\x7f,\xe4,semi;colon"},  // only 1..32, quote, comma count
      {{"a", "", "b"}, "a,,b"},
      {{"", ""}, ","},
  };
  for (const Case& c : kCases) EXPECT_EQ(ListOf(c.fields).GetCommaText(), c.text);
}

TEST(StringListTest, SetCommaTextFollowsTheFrameworkReadingRule) {
  struct Case {
    std::string text;
    Lines fields;
  };
  // A comma closes the field before it, and the end of the text opens no further one. So "a,b,"
  // has two fields and ",," has two empty ones. Blanks next to a comma belong to that separator,
  // which is why "a  ,  b" has two fields while "a, ,b" has three.
  const Case kCases[] = {
      {"", {}},
      {"   ", {}},
      {"194,100,100,35", {"194", "100", "100", "35"}},
      {"  194 ,\t100 , 100,35  ", {"194", "100", "100", "35"}},  // blanks around fields
      {"a b\tc", {"a", "b", "c"}},                               // blanks alone separate
      {"a  ,  b", {"a", "b"}},                                   // blanks then one comma: one break
      {"a,b,", {"a", "b"}},                                      // trailing comma adds nothing
      {"a,b, ", {"a", "b"}},
      {"a,,b", {"a", "", "b"}},  // two commas enclose an empty field
      {"a, ,b", {"a", "", "b"}},
      {",", {""}},
      {",,", {"", ""}},
      {",a", {"", "a"}},
      {"\"Spin Up Time\",100", {"Spin Up Time", "100"}},
      {"\"say \"\"hi\"\"\"", {"say \"hi\""}},
      {"\"\"", {""}},
      {"\"\",\"\"", {"", ""}},
      {"\"unterminated, still one", {"unterminated, still one"}},
      {"\"ab\"cd", {"ab", "cd"}},      // text after a closing quote is a new field
      {"ab\"cd\"", {"ab\"cd\""}},      // quotes inside a bare field are kept
      {"\001\037a\177b", {"a\177b"}},  // 1..32 blank, 127 is not
      {"\xe4,\xff", {"\xe4", "\xff"}},
      {std::string("a,b\0,c", 6), {"a", "b"}},  // a zero byte ends the text
      {std::string("\"a\0b\",c", 7), {"a"}},
      {"1,2,3,4,5", {"1", "2", "3", "4", "5"}},
  };
  for (const Case& c : kCases) {
    TStringList list;
    list.Add("previous content");
    list.SetCommaText(c.text);
    EXPECT_EQ(LinesOf(list), c.fields) << "text: " << c.text;
  }
}

TEST(StringListTest, CommaTextRoundTripsEveryFieldThatHasOne) {
  // These lists survive writing and reading. One that ends in an empty field after others does
  // not: two empty fields are written as a lone comma, which reads back as one field. The trailing
  // blank survives because it forces quotes.
  const Lines kLists[] = {
      {"plain", "with space", "with,comma", "\"quoted\"", "\ttab", "x"},
      {""},
      {"a", "", "b"},
      {"trailing blank "},
  };
  for (const Lines& fields : kLists) {
    TStringList read;
    read.SetCommaText(ListOf(fields).GetCommaText());
    EXPECT_EQ(LinesOf(read), fields);
  }
}

}  // namespace
