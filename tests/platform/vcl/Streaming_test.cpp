// Form texts: writing a component tree, reading it back through the setters, loading order,
// the accepted notations, and the component palette.
#include <gtest/gtest.h>

#include <memory>

#include "StreamProbe.h"

namespace {

// Writes component trees as form text and reads them back, checking the text, the resulting fields
// and the order of events in the shared probe log. Trees are built by hand for the writer and
// given as literal text for the reader, and one test joins both directions. Each fixture test
// starts with an empty log and must end with no living probe, so ownership mistakes fail the test
// in which they happen. The palette and class registry tests at the end use no probes and
// therefore run without the fixture.
class StreamingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterProbe();
    Probes() = {};
  }
  // Runs after the locals of the test body are gone, so a probe still counted here has no owner
  // left to destroy it.
  void TearDown() override { EXPECT_EQ(Probes().alive, 0) << "probes left behind"; }
};

TEST_F(StreamingTest, WriteSkipsDefaultsAndReadOnlyProperties) {
  TProbe root(nullptr);
  root.SetName("Form1");
  root.Version = 99;  // read-only: never written, whatever it holds
  EXPECT_EQ(WriteComponentText(root),
            "object Form1: TProbe\n"
            "  Limit = 0\n"  // no declared default: always written
            "end\n");
}

TEST_F(StreamingTest, WriteGivesEveryKindAndNestsOwnedRegisteredComponents) {
  TProbe root(nullptr);
  root.SetName("Form1");
  // Written as a subtraction because 2147483648 does not fit an int, so the minimum cannot be
  // given as one literal.
  root.Count = -2147483647 - 1;
  root.Limit = 4294967295LL;
  root.Enabled = true;
  root.Caption = "it's";
  auto* first = new TProbe(&root);
  first->SetName("OvixSmart1");
  // Control characters cannot stand between quotes, so the text is split into quoted parts and
  // character codes: 'a'#13#10'b'#1.
  first->Caption = "a\r\nb\x01";
  first->Offset = -5;
  new TUnstreamed(&root);  // not registered: not written
  auto* unnamed = new TProbe(&root);
  new TProbe(unnamed);  // owned by a nested component: that one recreates it itself
  EXPECT_EQ(WriteComponentText(root),
            "object Form1: TProbe\n"
            "  Count = -2147483648\n"
            "  Limit = 4294967295\n"
            "  Enabled = True\n"
            "  Caption = 'it''s'\n"
            "  object OvixSmart1: TProbe\n"
            "    Limit = 0\n"
            "    Caption = 'a'#13#10'b'#1\n"
            "    Offset = -5\n"
            "  end\n"
            "  object TProbe\n"
            "    Limit = 0\n"
            "  end\n"
            "end\n");
}

TEST_F(StreamingTest, WrittenTextReadsBackToTheSameTree) {
  TProbe original(nullptr);
  original.SetName("Form1");
  original.Count = 12;
  // Above the int range, so a reader or writer that narrowed the value would be noticed.
  original.Limit = 3000000000LL;
  original.Caption = "'quoted' \"text\"\t\xe4\xf6";
  auto* child = new TProbe(&original);
  child->SetName("Child");
  child->Enabled = true;
  // The explicit length keeps the leading zero byte, without which the caption would be empty.
  child->Caption = std::string("\0zero", 5);
  const std::string text = WriteComponentText(original);

  // Without an owner the caller has to delete the result, hence the unique_ptr.
  std::unique_ptr<TComponent> copy(CreateComponentFromText(text, nullptr));
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(WriteComponentText(*copy), text);
  // The fields are compared as well, because a property that the writer dropped would be missing
  // from both texts and leave them equal.
  const TProbe& probe = AsProbe(*copy);
  EXPECT_EQ(probe.GetName(), "Form1");
  EXPECT_EQ(probe.Count, 12);
  EXPECT_EQ(probe.Limit, 3000000000LL);
  EXPECT_EQ(probe.Caption, original.Caption);
  ASSERT_EQ(copy->GetComponentCount(), 1);
  const TProbe& readChild = AsProbe(*copy->GetComponent(0));
  EXPECT_EQ(readChild.GetName(), "Child");
  EXPECT_TRUE(readChild.Enabled);
  EXPECT_EQ(readChild.Caption, std::string("\0zero", 5));
}

TEST_F(StreamingTest, ReadSetsPropertiesInFileOrderWhileLoadingThenCallsLoaded) {
  TProbe root(nullptr);
  ReadComponentText(
      "object Form1: TProbe\n"
      "  Enabled = True\n"
      "  object A: TProbe\n"
      "    Caption = 'first'\n"
      "    object Inner: TProbe\n"
      "      Count = 1\n"
      "    end\n"
      "  end\n"
      "  Count = 5\n"  // after a nested object: still applied in file order
      "  object B: TProbe\n"
      "  end\n"
      "  Count = 6\n"  // a repeated property: the last one wins
      "end\n",
      root);
  // All setters run before the first Loaded. Loaded then follows the order of creation, with the
  // root last, so a component can rely on the properties of the whole form. B has no setter event
  // because it sets nothing, and Form1.Count appears twice because both assignments are carried
  // out.
  EXPECT_EQ(Probes().events, (std::vector<std::string>{"Form1.Enabled (loading)", "A.Caption (loading)",
                                                       "Inner.Count (loading)", "Form1.Count (loading)",
                                                       "Form1.Count (loading)", "A.Loaded", "Inner.Loaded",
                                                       "B.Loaded", "Form1.Loaded"}));
  EXPECT_EQ(root.GetName(), "Form1");
  EXPECT_EQ(root.Count, 6);
  EXPECT_FALSE(root.IsLoading());
  ASSERT_EQ(root.GetComponentCount(), 3);  // nested objects at any depth belong to the root
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(root.GetComponent(i)->GetOwner(), &root);
    EXPECT_FALSE(root.GetComponent(i)->IsLoading());
  }
  // Creation order is A, Inner, B, which puts Inner at index 1 although the text nests it inside
  // A.
  EXPECT_EQ(root.FindComponent("inner"), root.GetComponent(1));
}

TEST_F(StreamingTest, ReadAcceptsAnyCaseCrLfAndTheFrameworkStringNotations) {
  TProbe root(nullptr);
  // A plus sign joins string parts, also across a line break, and #39 is an apostrophe. So 'it''s
  // '#39'here'#39 gives it's 'here', and #9 adds a tab before end. Leading zeros do not make a
  // number octal: 000042 is 42.
  ReadComponentText(
      "OBJECT form1: tprobe\r\n"
      "\tCOUNT   =   -12\r\n"
      "  enabled = TRUE\r\n"
      "  Caption = \r\n"
      "    'Line one'#13#10 +\r\n"
      "    'it''s '#39'here'#39 + #9'end'\r\n"
      "  offset = 000042\r\n"
      "END",
      root);
  EXPECT_EQ(root.GetName(), "form1");
  EXPECT_EQ(root.Count, -12);
  EXPECT_TRUE(root.Enabled);
  EXPECT_EQ(root.Caption, "Line one\r\nit's 'here'\tend");
  EXPECT_EQ(root.Offset, 42);
}

TEST_F(StreamingTest, UnnamedObjectsAndEmptyStringsAreAccepted) {
  std::unique_ptr<TComponent> root(
      CreateComponentFromText("object TProbe\n"
                              "  Caption = ''\n"
                              "  object TProbe\n  end\n"
                              "  object TProbe\n  end\n"  // unnamed objects never clash
                              "end\n",
                              nullptr));
  EXPECT_EQ(root->GetName(), "");
  EXPECT_EQ(root->GetComponentCount(), 2);
}

TEST_F(StreamingTest, CreateFromTextUsesTheOwner) {
  TComponent owner(nullptr);
  // The result is not deleted here because the owner destroys it when the test body ends, before
  // TearDown counts.
  TComponent* created = CreateComponentFromText("object Smart1: TProbe\nend\n", &owner);
  EXPECT_EQ(created->GetOwner(), &owner);
  EXPECT_EQ(owner.FindComponent("Smart1"), created);
  EXPECT_EQ(Probes().events, std::vector<std::string>{"Smart1.Loaded"});
}

TEST_F(StreamingTest, ObjectsNestUpToTheLimit) {
  auto nested = [](int depth) {
    std::string text;
    for (int i = 0; i < depth; ++i) text += "object TProbe\n";
    for (int i = 0; i < depth; ++i) text += "end\n";
    return text;
  };
  std::unique_ptr<TComponent> deepest(CreateComponentFromText(nested(64), nullptr));
  // All nested objects belong to the root, so 64 levels leave 63 owned components.
  EXPECT_EQ(deepest->GetComponentCount(), 63);
  try {
    delete CreateComponentFromText(nested(100000), nullptr);
    FAIL() << "no error for deep nesting";
  } catch (const EReadError& error) {
    EXPECT_STREQ(error.what(), "Line 65: Objects nested more than 64 deep");
  }
}

TEST(PaletteTest, RegisteringAClassTwiceOnAPageKeepsOneEntry) {
  RegisterComponents("Probe Page", {"TProbe"});
  RegisterComponents("Probe Page", {"TProbe", "TOther"});
  // Class names match without regard to case and the first spelling stays. Page names are
  // case-sensitive, as the lookup of "probe page" below shows.
  RegisterComponents("Probe Page", {"tprobe"});
  RegisterComponents("Other Page", {"TProbe"});
  // Holds only while no other test adds to these pages, since nothing here takes entries out.
  EXPECT_EQ(PaletteClasses("Probe Page"), (std::vector<std::string>{"TProbe", "TOther"}));
  EXPECT_EQ(PaletteClasses("Other Page"), std::vector<std::string>{"TProbe"});
  EXPECT_EQ(PaletteClasses("probe page"), std::vector<std::string>{});
  EXPECT_EQ(PaletteClasses("No Page"), std::vector<std::string>{});
}

TEST(ClassRegistryTest, FindIgnoresCaseAndRegisteringAgainReplaces) {
  RegisterClass({"TReplaced", [](TComponent* owner) { return new TComponent(owner); }, {}});
  // This pointer is used again after the second registration, so the registry must replace the
  // entry in place rather than move it.
  const TComponentClassInfo* found = FindClass("treplaced");
  ASSERT_NE(found, nullptr);
  EXPECT_TRUE(found->Properties.empty());
  RegisterClass({"TREPLACED", nullptr, {{"Width", TTypeKind::Integer, std::nullopt, nullptr, nullptr}}});
  EXPECT_EQ(FindClass("TReplaced"), found);  // earlier results stay valid
  // The old pointer now shows the new contents: one property where there was none.
  EXPECT_EQ(found->Properties.size(), 1u);
  EXPECT_EQ(FindClass("TNotRegistered"), nullptr);
}

}  // namespace
