// Structured references in formulas: the names of table columns inside brackets after a table's
// name (T[Col], T[[#Headers],[Col]], T[@Col], T[[#This Row],[A]:[B]]) or, inside a table, after
// none ([@Col]). A formula is read as tokens, so that a bracket inside a string literal or a
// quoted sheet name is never taken for one.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace qarvo {

// Per table (its name folded to lower case), its renamed columns: old name folded to lower case,
// new name as written.
using ColumnRenames = std::map<std::string, std::map<std::string, std::string>>;

// ASCII letters folded to lower case: names of tables and columns ignore case.
std::string foldCase(std::string_view s);

// The formula with every reference to a renamed column written with its new name; nothing when
// none is named. `ownTable` is the table a reference without a table name means ("" for none).
std::optional<std::string> renameColumns(std::string_view formula, const ColumnRenames& renames,
                                         std::string_view ownTable);

// A column name as it stands inside a reference's brackets: ', [, ] and # escaped with '.
std::string escapeColumnName(std::string_view name);

}  // namespace qarvo
