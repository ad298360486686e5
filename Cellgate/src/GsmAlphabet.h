#pragma once
// The few letters where the Latin-1 text of the caller and the GSM default
// alphabet of the modem differ in this system: the Finnish and Swedish
// letters and the underscore. Both change a zero-terminated text in place.
namespace cellgate {

void ToGsmAlphabet(char* text);
void FromGsmAlphabet(char* text);

}  // namespace cellgate
