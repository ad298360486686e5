#include "GsmErrorTexts.h"

namespace emulators {
namespace {

struct Text {
    int code;
    const char* text;
};

const char* Find(const Text* table, int count, int code, const char* unknown) {
    for (int i = 0; i < count; ++i)
        if (table[i].code == code) return table[i].text;
    return unknown;
}

}  // namespace

const char* CmeErrorText(int code) {
    static const Text texts[] = {
        {0, "phone failure"},        {3, "operation not allowed"}, {4, "operation not supported"},
        {10, "SIM not inserted"},    {11, "SIM PIN required"},     {12, "SIM PUK required"},
        {13, "SIM failure"},         {16, "incorrect password"},   {21, "invalid index"},
        {30, "no network service"},  {100, "unknown"},
    };
    return Find(texts, sizeof texts / sizeof texts[0], code, "unknown");
}

const char* CmsErrorText(int code) {
    static const Text texts[] = {
        {300, "ME failure"},
        {302, "operation not allowed"},
        {303, "operation not supported"},
        {304, "invalid PDU mode parameter"},
        {305, "invalid text mode parameter"},
        {310, "SIM not inserted"},
        {311, "SIM PIN required"},
        {316, "SIM PUK required"},
        {321, "invalid memory index"},
        {322, "memory full"},
        {330, "SMSC address unknown"},
        {331, "no network service"},
        {500, "unknown error"},
    };
    return Find(texts, sizeof texts / sizeof texts[0], code, "unknown error");
}

}  // namespace emulators
