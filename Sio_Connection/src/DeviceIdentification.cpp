#include "DeviceIdentification.h"

#include <cstring>

#include "platform/Text.h"

namespace sio {

namespace {

// Bytes first..last of the data up to the first zero byte; controller text is Latin-1.
std::string TextField(const unsigned char* data, int length, int first, int last) {
    std::string text;
    for (int i = first; i <= last && i < length && data[i] != 0; ++i) text.push_back(static_cast<char>(data[i]));
    return platform::Latin1ToUtf8(text);
}

bool HoldsAt(const unsigned char* data, int length, int position, const char* word) {
    const int size = static_cast<int>(std::strlen(word));
    return position + size <= length && std::memcmp(data + position, word, size) == 0;
}

}  // namespace

TIdentity FromVariable95(const unsigned char* data, int length) {
    TIdentity identity;
    if (length > 0 && data[0] == 1) identity.name = TextField(data, length, 1, 4);
    identity.model = TextField(data, length, 5, 11);
    return identity;
}

std::string ModelFromVariable1(const unsigned char* data, int length) {
    // Every position where a word fits is looked at, the text's last bytes too.
    for (int i = 0; i < length; ++i) {
        if (HoldsAt(data, length, i, "390R")) return "QM-390R";
        if (HoldsAt(data, length, i, "410")) return "QM-410";
    }
    return std::string();
}

}  // namespace sio
