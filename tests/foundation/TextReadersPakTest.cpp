// The text readers over archive entries, which keep their CRs, with the data folder as current folder.
#include "PakFixture.h"

#include "foundation/ConfigParser.h"
#include "foundation/DescParser.h"
#include "foundation/XMLParser.h"

namespace {

class TextReadersPak : public PakTest::PakFixture
{
protected:
    // Writes the entries as one archive in the current folder and mounts it. A failed ASSERT here
    // leaves only this helper, so the calling test goes on.
    void Mount(const std::vector<std::pair<std::string, std::string>>& entries)
    {
        WriteBytes("main.pak", Build(entries));
        ASSERT_TRUE(mPak.AddPakFile("main.pak"));
    }
};

// Flattens a whole parse into one string of key=value pairs, skipping other kinds of item, and
// puts any error last, so one comparison covers order, values and failure.
std::string Items(Lumo::ConfigParser& parser)
{
    std::string out;
    while (parser.NextItem()) {
        if (parser.GetItemKind() == Lumo::ConfigParser::ItemKeyValue)
            out += parser.GetKey() + "=" + parser.GetValue() + ";";
    }
    if (parser.HasError())
        out += "error: " + parser.GetErrorText();
    return out;
}

TEST_F(TextReadersPak, ConfigurationWithCRLFAndIncludes)
{
    // Includes resolve against the folder of the file that names them: sub/more.cfg reaches
    // levels/common.cfg through "..", and that one reaches top.cfg the same way.
    Mount({
        {"levels\\stages.cfg", "Text: [one\r\ntwo]\r\n;\r\nIncludeFile: sub/more.cfg;\r\nLast: z;\r\n"},
        {"levels\\sub\\more.cfg", "More: 1; \\\r\n\r\nIncludeFile: ../common.cfg\r\n"},
        {"levels\\common.cfg", "Common: \"a b\"\r\nIncludeFile: ../top.cfg\r\n"},
        {"top.cfg", "Top: t\r\n"},
        {"levels\\escape.cfg", "IncludeFile: ../../outside.cfg\r\n"},
    });
    Lumo::ConfigParser parser(false);
    ASSERT_TRUE(parser.OpenFile("levels/stages.cfg"));
    // Included items appear where the include stands, so Last comes after Top. The CR LF inside
    // the brackets and the quotes around "a b" are part of the values.
    EXPECT_EQ(Items(parser), "Text=one\r\ntwo;More=1;Common=\"a b\";Top=t;Last=z;");

    ASSERT_TRUE(parser.OpenFile("levels/escape.cfg"));
    // One ".." from levels reaches the data root and the second climbs above it, which is refused.
    // The message names the file without its folder.
    EXPECT_EQ(Items(parser), "error: Include outside the data folders: ../../outside.cfg (escape.cfg:2)");
}

TEST_F(TextReadersPak, XMLLineNumbersAndFileName)
{
    Mount({{"props\\p.xml", "<a>\r\n<b>\r\n\r\n</c>\r\n"}});
    Lumo::XMLParser parser;
    ASSERT_TRUE(parser.OpenFile("props/p.xml"));
    Lumo::XMLElement e;
    while (parser.NextElement(&e)) {
    }
    EXPECT_EQ(parser.GetErrorText(), "End 'c' Doesn't Match Start 'b'");
    // The mismatched end tag stands on the fourth line; counting CR and LF separately would give a
    // higher number.
    EXPECT_EQ(parser.GetCurrentLineNum(), 4);
    EXPECT_EQ(parser.GetFileName(), "props/p.xml");
}

// Records every command with the line number the parser reports while handling it, and accepts
// them all by returning true.
class CountingParser : public Lumo::DescParser
{
public:
    bool HandleCommand(Lumo::ListDataElement* params) override
    {
        mSeen += DataElementToString(params) + "@" + std::to_string(GetCurrentLineNum()) + " ";
        return true;
    }
    std::string mSeen;
};

TEST_F(TextReadersPak, DescriptorWithCRLF)
{
    Mount({{"fonts\\f.txt", "# font\r\nDefine a 1;\r\n\r\nLayer 'x\r\n# skipped\r\ny' b;\r\n"}});
    CountingParser parser;
    ASSERT_TRUE(parser.LoadDescriptor("fonts/f.txt")) << parser.GetErrorText();
    EXPECT_EQ(parser.mSeen, "(Define, a, 1)@2 (Layer, 'x\ny', b)@4 ");
}

} // namespace
