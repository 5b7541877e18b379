// File names as the codec handles them (UTF-8), shared by the encoder and the collector.
#pragma once

#include <functional>
#include <string>

// What follows the last "/", "\" or ":" of the path, or the whole path without them.
std::string BareName(const std::string& path);

// Shortens a UTF-8 name at character boundaries until measure(name) <= limit, taking
// characters off the end of the stem first so that the extension stays.
std::string ShortenName(const std::string& name, size_t limit,
                        const std::function<size_t(const std::string&)>& measure);
