#pragma once
// The controller's answers to text messages: "<device id> [service code]
// KEYWORD [Qn]" in, Finnish answer texts out, split into messages of at most
// 160 characters where each part but the last ends with "jatkuu".
#include <string>
#include <utility>
#include <vector>

#include "emulators/ControllerEmulator.h"

namespace emulators {

struct AnswerContext {
    ControllerSpec spec;
    // The points with the values a reader would decode now.
    std::vector<std::pair<PointInfo, double>> values;
    double plantTime = 0;
    std::vector<std::string> activeAlarms;   // UTF-8
    std::vector<std::string> alarmNumbers;
};

// The answer parts (UTF-8) to one incoming text (UTF-8); empty when the
// message is empty.
std::vector<std::string> AnswerMessage(const std::string& text, const AnswerContext& context);

// Splits a text (UTF-8) into parts of at most maxChars Latin-1 characters;
// every part but the last ends with " jatkuu", which starts at character
// 100 or later so that the reader counts it as a continuation.
std::vector<std::string> SplitAnswer(const std::string& text, size_t maxChars = 160);

// Whether the keyword asks for the service code on this model.
bool NeedsServiceCode(const std::string& model, const std::string& keywordLatin1Upper);

}  // namespace emulators
