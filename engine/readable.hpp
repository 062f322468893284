// How a screen reader reads an element and what lies under it, where reading its labels in order is not
// enough: a table whose labels stand in rows and columns, a picture that says something, or decoration
// that says nothing.
#pragma once

#include <string>
#include <utility>

#include "engine/component.hpp"

namespace engine {

class Readable : public Component {
  public:
    enum class Role {
        Table,   // the labels beneath, row by row (a row: labels side by side), the first row its heads
        Words,   // these words in place of whatever lies beneath
        Hidden,  // nothing beneath is read
    };

    explicit Readable(Role role, std::string words = "") : role(role), words(std::move(words)) {}

    Role role;
    std::string words;
    bool headRow = true;  // a table's first row names its columns
};

}  // namespace engine
