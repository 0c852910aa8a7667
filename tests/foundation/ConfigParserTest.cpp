/*
 * Runs the config parser over small files written to a scratch folder and compares what it
 * reports. Put writes a file, NextItem steps through it, and Trace turns the items into text with
 * an error at the end, so one string shows both content and order. The tests cover syntax,
 * includes and refused includes; the last one separates value errors, after which reading can go
 * on, from fatal ones that stop it until a file is opened again.
 */
#include "foundation/ConfigParser.h"
#include "foundation/ParserException.h"

#include "common/TestEnv.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace {

using Lumo::ConfigParser;

std::string Put(const std::string& relative, const std::string& text)
{
    std::filesystem::path path = std::filesystem::path(LumoTest::ScratchDir()) / "cfg" / relative;
    std::filesystem::create_directories(path.parent_path());
    // Binary mode keeps the text's line endings unchanged, which the CRLF cases rely on. The
    // temporary stream closes at the end of this statement, so the file is complete before a
    // parser opens it.
    std::ofstream(path, std::ios::binary) << text;
    return path.string();
}

std::string Trace(ConfigParser& parser)
{
    std::string out;
    // NextItem returns false both at the end and on an error, so the error is asked for after the
    // loop. The limit of 100 stops a parser that keeps returning items.
    for (int guard = 0; guard < 100 && parser.NextItem(); ++guard) {
        switch (parser.GetItemKind()) {
        case ConfigParser::ItemGroupStart:
            out += "G " + parser.GetGroupType() + "|" + parser.GetGroupName() + "\n";
            break;
        case ConfigParser::ItemKeyValue:
            out += "K " + parser.GetKey() + "=" + parser.GetValue() + "\n";
            break;
        case ConfigParser::ItemGroupEnd:
            out += "E\n";
            break;
        }
    }
    if (parser.HasError())
        out += "error: " + parser.GetErrorText();
    return out;
}

std::string TraceText(const std::string& name, const std::string& text)
{
    ConfigParser parser(false);
    if (!parser.OpenFile(Put("items/" + name, text)))
        return "cannot open";
    return Trace(parser);
}

TEST(ConfigParser, ItemTable)
{
    // A blank before the colon makes "Name : A" read as a group header, so a brace is expected. A
    // block comment holding a line feed ends the value, but one within a line leaves the blanks on
    // both sides. Bracket text ends at a ] that is last on its line, so "[a]b" runs on, and a
    // comment line inside it leaves an empty line.
    const struct
    {
        const char* name;
        const char* text;
        const char* expected;
    } cases[] = {
        {"group and entry", "Stage {\nName: A;\n}", "G Stage|\nK Name=A\nE\n"},
        {"bare name keeps its blank", "Stage X {\n}", "G Stage|X \nE\n"},
        {"quoted name", "Stage \"X\" {\n}", "G Stage|X\nE\n"},
        {"brace on the next line", "Stage X\n{\n}", "G Stage|X\nE\n"},
        {"blank before colon", "Name : A", "error: Expecting { (t.cfg:1)"},
        {"inner blanks kept", "Text: one two  three;", "K Text=one two  three\n"},
        {"two entries on a line", "Text: a; Other: b;", "K Text=a\nK Other=b\n"},
        {"value on a later line", "Text:\n\n  late\n", "K Text=late\n"},
        {"comment in quotes kept", "A: \"x // y\";", "K A=\"x // y\"\n"},
        {"line comment", "A: x // y\nB: 1;", "K A=x\nK B=1\n"},
        {"block comment ends a value", "A: x /* c\n */ B: 1;", "K A=x\nK B=1\n"},
        {"block comment inside a line", "A: x /* c */ y;", "K A=x  y\n"},
        {"open groups closed at the end", "A {\nB {\nK: v;", "G A|\nG B|\nK K=v\nE\nE\n"},
        {"stray close", "\n\n}", "error: Unexpected } (t.cfg:3)"},
        {"line feed in quotes", "A: \"x\ny\";", "error: Carriage return found in quote (t.cfg:2)"},
        {"semicolon as a group type", "G {\n}\n; H {\n}", "G G|\nE\nG ;|H \nE\n"},
        {"value ended by a brace", "G { A: x}", "G G|\nK A=x\nE\n"},
        {"continued line", "A: one \\\ntwo;", "K A=one two\n"},
        {"continued CRLF line", "A: one \\\r\ntwo;\r\n", "K A=one two\n"},
        {"CRLF file", "Stage {\r\n  Name: A\r\n}\r\n", "G Stage|\nK Name=A\nE\n"},
        {"bracket text", "T: [a\n// gone\nb ] \n;", "K T=a\n\nb\n"},
        {"bracket text with CRLF", "T: [a\r\nb]\r\n;\r\nU: 1;\r\n", "K T=a\nb\nK U=1\n"},
        {"bracket text with a lasting CR", "T: [a\nb] \r\t\r\r\n;U: 1;", "K T=a\nb\nK U=1\n"},
        {"bracket kept inside a line", "T: [a]b\n]\n;", "K T=a]b\n"},
    };
    for (const auto& c : cases) {
        // The error texts quote the file name, so each case uses t.cfg and gets a folder of its
        // own instead.
        std::string name = "t.cfg";
        std::string folder = std::string(c.name);
        for (char& ch : folder)
            if (ch == ' ')
                ch = '_';
        // Real files may lose the CR of a CRLF on the way in; archive entries keep it.
        std::string trace = TraceText(folder + "/" + name, c.text);
        std::erase(trace, '\r');
        EXPECT_EQ(trace, c.expected) << c.name;
    }
}

TEST(ConfigParser, GroupTypeIgnoresCase)
{
    ConfigParser parser(false);
    ASSERT_TRUE(parser.OpenFile(Put("case/t.cfg", "stage {\n}")));
    ASSERT_TRUE(parser.NextItem());
    EXPECT_TRUE(parser.IsGroup("Stage"));
    EXPECT_TRUE(parser.IsGroup("STAGE", 1));
    EXPECT_FALSE(parser.HasError());
    // A second argument of 0 makes a matching group an error, quoted as the file spells it. This
    // call comes last because the error stays.
    EXPECT_FALSE(parser.IsGroup("Stage", 0));
    EXPECT_EQ(parser.GetErrorText(), "Unexpected Group - stage (t.cfg:1)");
}

TEST(ConfigParser, IncludeChainAndErrorTrail)
{
    // Included paths are taken from the folder of the file that names them: ../common.cfg in sub
    // leads back to levels. Items appear at the place of the include, so Z comes after C.
    const std::string top = Put("inc/levels/stages.cfg", "A: 0;\nIncludeFile: sub/more.cfg;\nZ: 9;\n");
    Put("inc/levels/sub/more.cfg", "B: 1;\nincludefile: ../common.cfg;\n");
    Put("inc/levels/common.cfg", "C: 2;\n");
    ConfigParser parser(false);
    ASSERT_TRUE(parser.OpenFile(top));
    EXPECT_EQ(Trace(parser), "K A=0\nK B=1\nK C=2\nK Z=9\n");

    Put("inc/levels/sub/more.cfg", "B: 1;\nIncludeFile: deeper.cfg;\n");
    Put("inc/levels/sub/deeper.cfg", "\n}\n");
    ASSERT_TRUE(parser.OpenFile(top));
    // The trail runs from the outermost file to the one with the fault, giving the line reached in
    // each.
    EXPECT_EQ(Trace(parser), "K A=0\nK B=1\nerror: Unexpected } (stages.cfg:2)(more.cfg:2)(deeper.cfg:2)");

    Put("inc/levels/sub/more.cfg", "IncludeFile: nope.cfg;\n");
    // The parser still holds the error from the run before, so OpenFile has to drop it for the new
    // run to start.
    ASSERT_TRUE(parser.OpenFile(top));
    EXPECT_EQ(Trace(parser), "K A=0\nerror: File not found: nope.cfg\n (stages.cfg:2)(more.cfg:1)");

    EXPECT_FALSE(parser.OpenFile(Put("inc/x", "") + ".missing"));
    // rfind from position 0 finds the text just at the start, so this tests the prefix and leaves
    // the rest open.
    EXPECT_EQ(parser.GetErrorText().rfind("Unable to open file: ", 0), 0u);
    EXPECT_FALSE(parser.NextItem());
}

TEST(ConfigParser, IncludesThatCannotEnd)
{
    const struct
    {
        const char* name;
        const char* expected;
    } cases[] = {
        {"self", "error: Recursive include: self.cfg (self.cfg:1)"},
        {"loopa", "error: Recursive include: LOOPA.cfg (loopa.cfg:1)(loopb.cfg:1)"},
        {"outside", "error: Include outside the data folders: ../../escape.cfg (outside.cfg:1)"},
        {"absolute", "error: Include outside the data folders: /etc/passwd (absolute.cfg:1)"},
    };
    Put("cyc/self.cfg", "IncludeFile: self.cfg;\n");
    Put("cyc/loopa.cfg", "IncludeFile: loopb.cfg;\n");
    // The loop is caught although the spelling differs in case from loopa.cfg, and the message
    // keeps the spelling of the include.
    Put("cyc/loopb.cfg", "IncludeFile: LOOPA.cfg;\n");
    Put("cyc/outside.cfg", "IncludeFile: ../../escape.cfg;\n");
    Put("cyc/absolute.cfg", "IncludeFile: /etc/passwd;\n");
    for (const auto& c : cases) {
        ConfigParser parser(false);
        ASSERT_TRUE(parser.OpenFile(LumoTest::ScratchDir() + "/cfg/cyc/" + c.name + ".cfg")) << c.name;
        EXPECT_EQ(Trace(parser), c.expected) << c.name;
    }

    // The chain does end, at f40, so it is the depth limit that raises the error. f0 and its
    // includes up to f31 make 32 nested files, and f32 is refused.
    for (int i = 0; i < 40; ++i)
        Put("deep/f" + std::to_string(i) + ".cfg", "IncludeFile: f" + std::to_string(i + 1) + ".cfg;\n");
    Put("deep/f40.cfg", "X: 1;\n");
    ConfigParser parser(true);
    ASSERT_TRUE(parser.OpenFile(LumoTest::ScratchDir() + "/cfg/deep/f0.cfg"));
    EXPECT_THROW(parser.NextItem(), Lumo::ParserException);
    EXPECT_EQ(parser.GetErrorText().rfind("Include nested too deeply: f32.cfg (f0.cfg:1)", 0), 0u);
}

TEST(ConfigParser, ValueErrorsAndFatalErrors)
{
    ConfigParser parser(false);
    ASSERT_TRUE(parser.OpenFile(Put("val/t.cfg", "A: x;\nB: 2;\n}\nC: 3;\n")));
    ASSERT_TRUE(parser.NextItem());
    parser.GetValueParser().GetInt();
    ASSERT_TRUE(parser.NextItem()); // a value error does not stop the reading
    EXPECT_EQ(parser.GetKey(), "B");
    EXPECT_FALSE(parser.NextItem()); // the stray brace is fatal
    // The fatal error has taken the place of the integer error from the first entry.
    EXPECT_EQ(parser.GetErrorText(), "Unexpected } (t.cfg:3)");
    EXPECT_FALSE(parser.NextItem());

    // A fatal error stops the reader even while the value parser holds an error of its own.
    ASSERT_TRUE(parser.OpenFile(Put("val/u.cfg", "A: x;\n}\nC: 3;\n")));
    ASSERT_TRUE(parser.NextItem());
    parser.GetValueParser().GetInt();
    EXPECT_FALSE(parser.NextItem());
    EXPECT_FALSE(parser.NextItem());
    EXPECT_EQ(parser.GetErrorText(), "Unexpected } (u.cfg:2)");

    ASSERT_TRUE(parser.OpenFile(Put("val/v.cfg", "A: x;\n")));
    ASSERT_TRUE(parser.NextItem());
    parser.GetValueParser().GetInt();
    // An error of the value parser is reported with the file and line of its entry.
    EXPECT_EQ(parser.GetErrorText(), "Expecting Integer (v.cfg:1)");

    ConfigParser throwing(true);
    ASSERT_TRUE(throwing.OpenFile(Put("val/w.cfg", "Key: x;\n")));
    ASSERT_TRUE(throwing.NextItem());
    EXPECT_THROW(throwing.GetValueParser().GetInt(), Lumo::ParserException);
    // This later error replaces the first one; the second Key in its text is the name from the
    // file.
    EXPECT_THROW(throwing.ErrorUnexpectedKey(), Lumo::ParserException);
    EXPECT_EQ(throwing.GetErrorText(), "Unexpected Key - Key (w.cfg:1)");
}

} // namespace
