// The runtime's caches of ICU date and datetime formatters.
//
// One formatter is built per combination of the inputs of
// ServiceState::dateFormat and ServiceState::dateTimeFormat and kept until the runtime
// is destroyed, together with its blank template. Language threads share the
// runtime, so lookups and insertions take the cache's mutex, and each entry
// carries the lock under which its formatter is used.
#pragma once

#include <compare>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "tarvokit/string.h"
#include "values/date_format.h"
#include "values/formatter_lock.h"

namespace tarvokit {

struct DateFormatKey {
    int32_t kind;
    bool century;
    char mark[8];  // SET MARK, at most 7 bytes

    auto operator<=>(DateFormatKey const& other) const {
        if (auto c = kind <=> other.kind; c != 0) return c;
        if (auto c = century <=> other.century; c != 0) return c;
        return std::string_view(mark) <=> std::string_view(other.mark);
    }
};

struct DateTimeFormatKey {
    DateFormatKey date;
    int32_t hours;
    bool seconds;
    std::string date_time_separator;
    std::string time_separator;

    auto operator<=>(DateTimeFormatKey const& other) const = default;
};

// One cached formatter; closes it when the cache goes.
struct CachedFormat {
    CachedFormat(UDateFormat* f, String b) : formatter(f), blank(std::move(b)) {}
    ~CachedFormat();
    CachedFormat(CachedFormat const&) = delete;
    CachedFormat& operator=(CachedFormat const&) = delete;

    UDateFormat* formatter;
    String blank;  // UTF-16LE
    FormatterLock lock;
};

template <typename Key>
class FormatCache {
public:
    // The entry for key, built by build() (which returns an owned entry or
    // throws, leaving the cache unchanged) when there is none yet.
    template <typename Build>
    CachedFormat& find_or_build(Key const& key, Build&& build) {
        std::lock_guard<std::mutex> hold(mutex_);
        auto it = entries_.find(key);
        if (it == entries_.end()) it = entries_.emplace(key, build()).first;
        return *it->second;
    }

    size_t size() const {
        std::lock_guard<std::mutex> hold(mutex_);
        return entries_.size();
    }

private:
    mutable std::mutex mutex_;
    std::map<Key, std::unique_ptr<CachedFormat>> entries_;
};

using DateFormatCache = FormatCache<DateFormatKey>;
using DateTimeFormatCache = FormatCache<DateTimeFormatKey>;

}  // namespace tarvokit
