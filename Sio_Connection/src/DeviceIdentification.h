#pragma once
// Telling a controller's name and model from its identification variables.
#include <string>

namespace sio {

constexpr int VAR_IDENTIFICATION = 95;       // newer controllers
constexpr int VAR_OLD_IDENTIFICATION = 1;    // older ones: a text with the model number

struct TIdentity {
    std::string name = " ";   // one space when the controller gives none
    std::string model;
};

// Variable 95: byte 0 is 1 when bytes 1 to 4 hold the name; bytes 5 to 11 the
// model code up to its first zero byte. Only the bytes the reply has are read.
TIdentity FromVariable95(const unsigned char* data, int length);

// Variable 1: "QM-390R" for the word "390R", "QM-410" for "410" at the first
// position where either stands ("390R" tried first); "" when neither does.
std::string ModelFromVariable1(const unsigned char* data, int length);

}  // namespace sio
