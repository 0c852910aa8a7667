/*
 * Reads the level editor's panel definitions into groups of rows and named choice lists.
 * ReadEditorDefinitions walks the parser's items, remembers which group or list is open, and
 * passes each Row or Choice value to its own parsing function. The first error throws out of
 * whichever function met it, and the reader then empties the result and returns the error text.
 */
#include "game/editor/EditorDefinitions.h"

#include "foundation/ConfigParser.h"
#include "foundation/ParserException.h"
#include "foundation/StringHelpers.h"
#include "game/data/DefinitionErrors.h"

namespace Lumo {

namespace {

struct KindName
{
    const char* mName;
    EditorRowKind mKind;
};

const KindName KINDS[] = {
    {"none", ROW_NONE}, {"number", ROW_NUMBER}, {"hex2", ROW_HEX2},   {"hex4", ROW_HEX4},
    {"hex6", ROW_HEX6}, {"hex8", ROW_HEX8},     {"yesno", ROW_YESNO}, {"text", ROW_TEXT},
};

void ParseRow(ConfigParser& parser, EditorGroup& group)
{
    ConfigValueParser& value = parser.GetValueParser();
    const std::string kind = value.GetString(false, true);
    EditorRow row;
    bool known = false;
    for (const KindName& k : KINDS)
        if (StrEqualsNoCase(kind, k.mName)) {
            row.mKind = k.mKind;
            known = true;
        }
    if (!known)
        parser.Error("Unknown row kind: " + kind, true, true);
    if (!value.TryChar(','))
        parser.Error("A row needs a key.", true, true);
    row.mKey = value.GetString(false, true);
    // Only a "none" row may lack a key; it still takes up a position in the group.
    if (row.mKey.empty() && row.mKind != ROW_NONE)
        parser.Error("A row needs a key.", true, true);
    // The optional parts are positional, so "global" is recognised only as the fifth part, after a
    // label and a choice list.
    if (value.TryChar(','))
        row.mLabel = value.GetString(false, true);
    if (value.TryChar(','))
        row.mChoiceList = value.GetString(false, true);
    if (value.TryChar(',')) {
        const std::string flag = value.GetString(false, true);
        if (!StrEqualsNoCase(flag, "global"))
            parser.Error("Unknown row flag: " + flag, true, true);
        row.mGlobal = true;
    }
    group.mRows.push_back(std::move(row));
}

void ParseChoice(ConfigParser& parser, EditorChoiceList& list)
{
    ConfigValueParser& value = parser.GetValueParser();
    EditorChoice choice;
    choice.mValue = value.GetString(false, true);
    if (!value.TryChar(','))
        parser.Error("A choice needs a label.", true, true);
    choice.mLabel = value.GetString(false, true);
    list.push_back(std::move(choice));
}

} // namespace

bool ReadEditorDefinitions(const std::string& path, EditorDefinitions& out, std::string& error)
{
    out = EditorDefinitions();
    error.clear();
    ConfigParser parser(true);
    try {
        parser.OpenFile(path);
        // At most one of these two is set; both are null between groups.
        EditorGroup* group = nullptr;
        EditorChoiceList* list = nullptr;
        while (parser.NextItem()) {
            switch (parser.GetItemKind()) {
            case ConfigParser::ItemGroupStart:
                // Groups can't nest. This also keeps the group pointer valid, since mGroups
                // doesn't grow while a group is open.
                if (group != nullptr || list != nullptr)
                    parser.ErrorUnexpectedGroup();
                if (parser.IsGroup("Group", 1)) {
                    out.mGroups.push_back(EditorGroup{parser.GetGroupName(), {}});
                    group = &out.mGroups.back();
                } else if (parser.IsGroup("Choices", 1)) {
                    // Tested before the lookup below, because operator[] creates the entry and a
                    // repeat would silently extend the first list.
                    if (out.mChoiceLists.count(parser.GetGroupName()) != 0)
                        parser.Error("Choices defined twice: " + parser.GetGroupName(), false, true);
                    list = &out.mChoiceLists[parser.GetGroupName()];
                } else {
                    parser.ErrorUnexpectedGroup();
                }
                break;
            case ConfigParser::ItemKeyValue:
                // Row belongs only in a Group and Choice only in Choices; a mismatch counts as an
                // unexpected key.
                if (group != nullptr && StrEqualsNoCase(parser.GetKey(), "Row"))
                    ParseRow(parser, *group);
                else if (list != nullptr && StrEqualsNoCase(parser.GetKey(), "Choice"))
                    ParseChoice(parser, *list);
                else
                    parser.ErrorUnexpectedKey();
                break;
            case ConfigParser::ItemGroupEnd:
                group = nullptr;
                list = nullptr;
                break;
            default:
                break;
            }
        }
    } catch (const ParserException& failure) {
        error = DefinitionErrorText(parser, failure);
        // Drops what was read before the error, so callers don't see a partial panel set.
        out = EditorDefinitions();
        return false;
    }
    return true;
}

} // namespace Lumo
