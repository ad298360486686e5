/*
 * Walks the text once, counting separators outside quotes and copying only the characters of the
 * wanted field.
 */
#include "GetField.h"

bool GetField(char separator, int index, const char* text, std::string* output) {
    if (!output) return false;
    output->clear();
    if (!text || !*text || index < 0) return false;

    const bool quotesCount = separator != '"';
    bool quoted = false;
    int field = 0;
    for (const char* p = text; *p; ++p) {
        const char c = *p;
        // Both characters are consumed together, so the escaped quote does not end the quoted
        // stretch.
        if (quotesCount && quoted && c == '\\' && p[1] == '"') {
            if (field == index) output->append(p, 2);
            ++p;
            continue;
        }
        if (quotesCount && c == '"') {
            quoted = !quoted;
        } else if (!quoted && c == separator) {
            if (field == index) return true;
            ++field;
            continue;
        }
        if (field == index) output->push_back(c);
    }
    // The last field ends without a separator: "a," has an empty field 1 but no field 2.
    return field == index;
}
