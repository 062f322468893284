// The program's help, made from the declarations of its options and script commands: the text of
// --help (which the README quotes) and the man page.
#pragma once

#include <string>

std::string HelpText();
// The man page in roff, section 6.
std::string ManPage(const std::string& version, const std::string& date);
