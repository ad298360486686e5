#pragma once
// The viewer's message table: a message key to the text the operator sees.
#include <string>

// The text of the key (exact, case-sensitive match); "" for an unknown key.
std::string GetMessageText(const std::string& key);
