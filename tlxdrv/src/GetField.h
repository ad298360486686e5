#pragma once
#include <string>

// Field `index` (from 0) of `text` split at `separator`. A double quote opens
// or closes a quoted stretch in which the separator does not split; inside it
// a backslash before a quote escapes that quote. Quotes and backslashes stay
// in the field. An unclosed quote makes the rest of the text one field. When
// the separator is the quote itself, quotes have no special meaning.
// False when text or output is null, the text is empty or has fewer fields;
// the output is emptied first.
bool GetField(char separator, int index, const char* text, std::string* output);
