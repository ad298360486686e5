#pragma once
// The viewer's settings record, exchanged by value with the settings dialog
// and partly kept in the viewer's INI file.
#include <cstdint>
#include <string>

struct TSettings {
    int DrawingBackColor = 0;            // a TColor, 0x00BBGGRR
    bool SeriesPoints = false;
    std::string SavingFile;
    bool logFileFromCommandLine = false;
    int SavingInterval = 0;              // seconds
    std::string BitmapFile;
    bool Reserved = false;               // nobody sets or reads it
    int BitmapSavingInterval = 0;        // seconds
    int MaxSize = 0;
    std::uint8_t logFileFullOperation = 0;
    std::uint8_t PeriodLogSaving = 0;
    bool AutoStart = false;
    bool TextbenchAutoStart = false;
    int MaxCountOfLines = 0;
    std::string ConnectionName;
    bool IgnoreConnectionSelector = false;
    bool SaveBitmapDaily = false;
};
