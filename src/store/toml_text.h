// What every TOML file of the program (a network, a site) shares before and
// after the parser: the bytes no file may hold, the nesting no file needs,
// and positions and the parser's descriptions as a message shows them.
#pragma once

#include <string>
#include <string_view>

namespace store {

// False with "NAME:LINE:COLUMN: not a KIND file: why" for a control
// character or nesting deeper than any file of ours (`depth_needed` is what
// this kind of file needs, for the message).
bool toml_text_admitted(std::string_view text, const std::string& name, std::string_view kind,
                        int depth_needed, std::string& error);
// "NAME:LINE:COLUMN: ", the name escaped.
std::string toml_position_text(const std::string& name, unsigned line, unsigned column);
// The parser's description of an error, escaped and its quoted part cut.
std::string toml_description_text(std::string_view description);
// `utf8` as a TOML basic string, the one way every file of the program
// writes a string: between double quotes, a quote and a backslash after a
// backslash, control codes (below 0x20, and 0x7F) as \uXXXX, every other
// byte as it is (so UTF-8 stays UTF-8, and a parser reads `utf8` back).
std::string toml_string(const std::string& utf8);

}  // namespace store
