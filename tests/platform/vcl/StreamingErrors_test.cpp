// Form texts that cannot be read: every error names its line, leaves the root as it was and
// leaves no created component behind.
#include <gtest/gtest.h>

#include <memory>

#include "StreamProbe.h"

namespace {

// Feeds faulty form texts to ReadComponentText and CreateComponentFromText and compares the
// complete error message. For faults in the text, the tests then check that no setter ran and that
// the root and the number of living probes are unchanged. A setter that throws is the exception:
// by then the text has been accepted, so earlier setters keep their effect and only the created
// components are removed. The shared probe log supplies the evidence, which is why it is reset
// before each test.
class StreamingErrorsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterProbe();
    // Clears the events and sets the count of living probes to 0, so the tests can compare it with
    // absolute numbers.
    Probes() = {};
  }
};

// The message is compared as a whole, line number included, so a change of wording in the reader
// must be repeated here.
struct ErrorCase {
  std::string text;
  std::string message;
};

// Each body goes between "object Form1: TProbe\n" (line 1) and its end.
const ErrorCase kBodyErrors[] = {
    {"  Foo = 1\n", "Line 2: Property 'Foo' does not exist in TProbe"},
    {"  Count = 1\n  Version = 3\n", "Line 3: Property 'Version' of TProbe is read-only"},
    {"  Count = 'x'\n", "Line 2: Property 'Count' of TProbe expects an Integer, not 'x'"},
    {"  Limit = False\n", "Line 2: Property 'Limit' of TProbe expects a Cardinal, not False"},
    {"  Caption = True\n", "Line 2: Property 'Caption' of TProbe expects a String, not True"},
    {"  Caption = 5\n", "Line 2: Property 'Caption' of TProbe expects a String, not 5"},
    {"  Enabled = 1\n", "Line 2: Property 'Enabled' of TProbe expects a Boolean, not 1"},
    {"  Count = 2147483648\n",
     "Line 2: Value 2147483648 is out of range for property 'Count' of TProbe (-2147483648..2147483647)"},
    {"  Count = -2147483649\n",
     "Line 2: Value -2147483649 is out of range for property 'Count' of TProbe (-2147483648..2147483647)"},
    {"  Count = 99999999999999999999999\n",
     "Line 2: Value 99999999999999999999999 is out of range for property 'Count' of TProbe "
     "(-2147483648..2147483647)"},
    {"  Limit = -1\n", "Line 2: Value -1 is out of range for property 'Limit' of TProbe (0..4294967295)"},
    {"  Limit = 4294967296\n",
     "Line 2: Value 4294967296 is out of range for property 'Limit' of TProbe (0..4294967295)"},
    {"  object A: TProbe\n    Wrong = 1\n  end\n", "Line 3: Property 'Wrong' does not exist in TProbe"},
    {"  object A: TNope\n  end\n", "Line 2: Class TNope not found"},
    {"  object A: TProbe\n  end\n  object B: TProbe\n    object a: TProbe\n    end\n  end\n",
     "Line 5: A component named a already exists"},
    {"  object Existing: TProbe\n  end\n", "Line 2: A component named Existing already exists"},
    {"  Count 3\n", "Line 2: '=' expected after 'Count'"},
    {"  Count = abc\n", "Line 2: Invalid value 'abc' for property 'Count'"},
    {"  Count = $10\n", "Line 2: Invalid character '$'"},
    {"  Count = 0x10\n", "Line 2: Invalid number '0x10'"},
    {"  Count = 1.5\n", "Line 2: Invalid number '1.5'"},
    {"  Count = - 1\n", "Line 2: Invalid character '-'"},
    {"  Caption = 'abc\n", "Line 2: Unterminated string"},
    {"  Caption = 'a'#256\n", "Line 2: Invalid character code"},
    {"  Caption = #\n", "Line 2: Invalid character code"},
    {"  Caption = 'a' +\n", "Line 3: String expected after '+'"},
    {"  Caption = 'a' 'b'\n", "Line 2: Property name expected, found 'b'"},
    {"  Font.Size = 3\n", "Line 2: Invalid character '.'"},
    {"  Items = <>\n", "Line 2: Invalid character '<'"},
    {"  'abc'\n", "Line 2: Property name expected, found 'abc'"},
    {"  object\n  end\n", "Line 3: Class name expected after 'object'"},
    {"  object A:\n  end\n", "Line 3: Class name expected after ':'"},
    {"  Caption = 'x'\n  \x01\x02\n\n\n  Count = 1\n  Enabled = Maybe\n",
     "Line 7: Invalid value 'Maybe' for property 'Enabled'"},
    {std::string("  Count = 1\n\0 end\n", 18), "Line 3: Invalid character #0"},
};

TEST_F(StreamingErrorsTest, EachErrorNamesItsLineAndChangesNothing) {
  for (const ErrorCase& c : kBodyErrors) {
    TProbe root(nullptr);
    // Gives the case with the duplicate name something to clash with. The root owns this child and
    // destroys it at the end of each round.
    root.SetName("Original");
    (new TProbe(&root))->SetName("Existing");
    // Keeps an event from one case from being blamed on the next.
    Probes().events.clear();
    // Two probes live here, the root and Existing.
    const int alive = Probes().alive;
    try {
      // The text names the root Form1, so a name applied too early would show in the check for
      // "Original" below.
      ReadComponentText("object Form1: TProbe\n" + c.text + "end\n", root);
      ADD_FAILURE() << "no error for: " << c.text;
    } catch (const EReadError& error) {
      EXPECT_EQ(std::string(error.what()), c.message) << c.text;
    }
    EXPECT_EQ(Probes().alive, alive) << c.text;
    // Some bodies hold a valid assignment before the faulty line, such as Count = 1 before Version
    // = 3. An empty log therefore means that the whole text is checked before the first setter
    // runs.
    EXPECT_EQ(Probes().events, std::vector<std::string>{}) << "a setter ran for: " << c.text;
    EXPECT_EQ(root.GetName(), "Original");
    EXPECT_EQ(root.GetComponentCount(), 1);
    // A flag left set would make the root look as if it were still being read.
    EXPECT_FALSE(root.IsLoading());
  }
}

TEST_F(StreamingErrorsTest, ErrorsOfTheFormAsAWhole) {
  const ErrorCase kCases[] = {
      {"", "Line 1: 'object' expected"},
      {"\n\n", "Line 3: 'object' expected"},
      {"end\n", "Line 1: 'object' expected"},
      {"object\n", "Line 1: Class name expected after 'object'"},
      {"object Form1: TOther\nend\n", "Line 1: Class TOther does not match the root's class TProbe"},
      {"object Form1: TProbe\n  Count = 1\n", "Line 3: 'end' expected for object 'Form1' of line 1"},
      {"object Form1: TProbe\n  object A: TProbe\n  Count = 1\nend\n",
       "Line 5: 'end' expected for object 'Form1' of line 1"},
      {"object Form1: TProbe\n  object TProbe\n", "Line 3: 'end' expected for object 'TProbe' of line 2"},
      {"object Form1: TProbe\nend\nfoo\n", "Line 3: Text after the final 'end': 'foo'"},
      {"object Form1: TProbe\nend\nobject Form2: TProbe\nend\n",
       "Line 3: Text after the final 'end': 'object'"},
      {"object Form1: TProbe\nend\n\n  end", "Line 4: Text after the final 'end': 'end'"},
      {"object Form1: TProbe\r\n  Count = 1\r\n\r\n  Nope = 2\r\nend\r\n",
       "Line 4: Property 'Nope' does not exist in TProbe"},
  };
  for (const ErrorCase& c : kCases) {
    TProbe root(nullptr);
    try {
      ReadComponentText(c.text, root);
      ADD_FAILURE() << "no error for: " << c.text;
    } catch (const EReadError& error) {
      EXPECT_EQ(std::string(error.what()), c.message) << c.text;
    }
    EXPECT_EQ(root.GetComponentCount(), 0);
    // 7 is the initial value, so the Count = 1 that stands before some of the faults was not
    // applied.
    EXPECT_EQ(root.Count, 7);
  }
  // Each root is destroyed at the end of its round, so any probe still counted was created by the
  // reader and left behind.
  EXPECT_EQ(Probes().alive, 0);
}

TEST_F(StreamingErrorsTest, CreateFromTextLeavesNothingOnError) {
  const ErrorCase kCases[] = {
      {"object X: TUnknown\nend\n", "Line 1: Class TUnknown not found"},
      {"object X: TProbe\n  object Y: TProbe\n    Count = True\n  end\nend\n",
       "Line 3: Property 'Count' of TProbe expects an Integer, not True"},
  };
  // A plain component is not counted as a probe, so the only living one in this test is Taken.
  TComponent owner(nullptr);
  (new TProbe(&owner))->SetName("Taken");
  for (const ErrorCase& c : kCases) {
    try {
      // Deleting the result frees a component that was returned against expectation, so the counts
      // below still hold for the next case.
      delete CreateComponentFromText(c.text, &owner);
      ADD_FAILURE() << "no error for: " << c.text;
    } catch (const EReadError& error) {
      EXPECT_EQ(std::string(error.what()), c.message);
    }
    EXPECT_EQ(owner.GetComponentCount(), 1);
  }
  try {
    // "taken" differs from the existing "Taken" only in case and still clashes.
    delete CreateComponentFromText("object taken: TProbe\nend\n", &owner);
    ADD_FAILURE() << "a root name that clashes with its owner's components was accepted";
  } catch (const EReadError& error) {
    EXPECT_STREQ(error.what(), "Line 1: A component named taken already exists");
  }
  EXPECT_EQ(owner.GetComponentCount(), 1);
  EXPECT_EQ(Probes().alive, 1);
}

TEST_F(StreamingErrorsTest, ASetterErrorPassesOutAfterTheCreatedComponentsAreDestroyed) {
  // Setters run in file order: Count of A, then Count of the root, then Explode of B, which
  // throws. A and B exist by then and have to be destroyed.
  const std::string text =
      "object Form1: TProbe\n"
      "  object A: TProbe\n"
      "    Count = 1\n"
      "  end\n"
      "  Count = 3\n"
      "  object B: TProbe\n"
      "    Explode = True\n"
      "  end\n"
      "end\n";
  TProbe root(nullptr);
  try {
    ReadComponentText(text, root);
    ADD_FAILURE() << "the setter's error was swallowed";
  } catch (const EFCreateError& error) {
    // The setter's exception arrives with its own type and text, without the line prefix of a read
    // error.
    EXPECT_STREQ(error.what(), "Cannot create file boom.txt");
  }
  EXPECT_EQ(root.GetComponentCount(), 0);
  // The one remaining probe is the local root, which the caller owns.
  EXPECT_EQ(Probes().alive, 1);
  EXPECT_FALSE(root.IsLoading());
  EXPECT_EQ(root.Count, 3);  // setters that ran before the failure are not undone

  // Here the call creates the root itself, so it has to destroy that one too. The count stays at 1
  // for the local root above.
  EXPECT_THROW(delete CreateComponentFromText(text, nullptr), EFCreateError);
  EXPECT_EQ(Probes().alive, 1);
}

}  // namespace
