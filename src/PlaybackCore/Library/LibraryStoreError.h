#pragma once
// The library store's own failure. Other failures of the store are the operating
// system's (std::filesystem::filesystem_error) or an argument JSON cannot hold
// (std::invalid_argument).

#include <cstdint>
#include <exception>
#include <string>

namespace orvanto {

class LibraryStoreError : public std::exception {
public:
    enum class Kind {
        newerSchema, // version: the schema version found in the file
    };

    static LibraryStoreError newerSchema(std::int64_t version) {
        return LibraryStoreError(Kind::newerSchema, version);
    }

    Kind kind() const { return kind_; }
    std::int64_t version() const { return version_; }

    const char* what() const noexcept override { return what_.c_str(); }
    bool operator==(const LibraryStoreError& other) const {
        return kind_ == other.kind_ && version_ == other.version_;
    }

private:
    LibraryStoreError(Kind kind, std::int64_t version)
        : kind_(kind), version_(version),
          what_("The library was written by a newer version of Orvanto (schema " +
                std::to_string(version) + ")") {}

    Kind kind_;
    std::int64_t version_;
    std::string what_;
};

} // namespace orvanto
