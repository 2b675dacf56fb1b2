// Where the update configuration (the announcement, update/announcement.h) comes from and
// where it is kept.
#pragma once

#include <string>

#include "sys/status.h"

namespace nox::update {

// The configuration address is a setting: this REG_SZ value of the program's install key,
// when present and not empty, replaces the address built into the program. The built-in one
// names a reserved ".example" host, so that a program nobody configured contacts no server.
inline constexpr wchar_t kUpdateSettingsKey[] = L"SOFTWARE\\Vardenic\\noxwatch";
inline constexpr wchar_t kConfigAddressValue[] = L"UpdateConfigAddress";

// The built-in address as the program carries it: two upper-case hexadecimal digits per byte.
// Written with two backslashes after "http:", which the program's own client cannot follow,
// so that it arrives through the platform's downloader.
inline constexpr char kBuiltInConfigAddressHex[] =
    "687474703A5C5C7570646174652E6578616D706C652F71656C646B2F7573622F70726F636B696C6C636F6E6669672E747874";

// The configuration address: the setting, else the built-in one decoded.
std::wstring ConfigurationAddress();

// The configuration file: "udconf.ini" in the user's application-data folder (on Linux, where
// no Windows installation names one, in the program's own folder for the user's data).
Status ConfigurationPath(std::wstring* path);

}  // namespace nox::update
