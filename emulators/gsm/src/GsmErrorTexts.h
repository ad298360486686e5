#pragma once
// The verbose texts of the equipment's (+CME, 3GPP TS 27.007) and the
// message service's (+CMS, TS 27.005) error codes, as AT+CMEE=2 shows them.
namespace emulators {

const char* CmeErrorText(int code);
const char* CmsErrorText(int code);

}  // namespace emulators
