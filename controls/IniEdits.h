#pragma once
// Many keys set into one INI text at once. The result is byte for byte that of setting them
// one after another with plat::IniDocument::Set (and so with the profile writer), but each
// key costs a lookup in its own section instead of a pass over the whole text: a full band
// plan sets about 20,000 keys into 20,000 lines.
#include <map>
#include <string>
#include <string_view>
#include <vector>

class IniEdits {
public:
    explicit IniEdits(std::string_view Text);
    // As IniDocument::Set; false (nothing changed) when the names or value cannot be stored.
    bool Set(std::string_view Section, std::string_view Key, std::string_view Value);
    std::string Text() const;

private:
    struct Line {
        std::string Content;
        std::string Eol;
    };
    struct Block {  // a header and the lines up to the next one (the first block: none)
        std::vector<Line> Lines;
        std::map<std::string, size_t> Keys;  // lowered key name -> first line
        size_t LastEntry = 0;                // last key or other line; 0 is the header
    };
    void Index(Block& B) const;
    std::string Bom;
    std::string NewEol = "\r\n";
    std::vector<Block> Blocks;  // Blocks[0]: the lines before the first header
    std::map<std::string, size_t> Sections;  // lowered name -> first block
};
