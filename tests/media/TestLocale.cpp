// Every test in this program runs with English as the user's locale, so texts built from
// the locale database (language names, spoken durations) are the same on every machine.

#include <gtest/gtest.h>

#include <unicode/locid.h>

namespace {

class EnglishLocale : public ::testing::Environment {
public:
    void SetUp() override {
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(icu::Locale("en", "US"), status);
        ASSERT_TRUE(U_SUCCESS(status));
    }
};

[[maybe_unused]] auto* const englishLocale = ::testing::AddGlobalTestEnvironment(new EnglishLocale);

} // namespace
