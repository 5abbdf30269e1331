#pragma once
// The result of asking a decoder for its next item: it wants another packet, it has been
// drained after the end-of-stream signal, or it produced one item. Shared by the video
// and audio decoders.

#include <cassert>
#include <optional>
#include <utility>

namespace orvanto {

template <typename Output>
class DecodeStep {
public:
    enum class Kind { needsInput, endOfStream, output };

    static DecodeStep needsInput() { return DecodeStep(Kind::needsInput); }
    static DecodeStep endOfStream() { return DecodeStep(Kind::endOfStream); }
    static DecodeStep output(Output value) {
        DecodeStep step(Kind::output);
        step.value_.emplace(std::move(value));
        return step;
    }

    Kind kind() const { return kind_; }
    bool isNeedsInput() const { return kind_ == Kind::needsInput; }
    bool isEndOfStream() const { return kind_ == Kind::endOfStream; }
    bool isOutput() const { return kind_ == Kind::output; }

    // The produced item; only for Kind::output.
    Output& value() & {
        assert(value_);
        return *value_;
    }
    const Output& value() const& {
        assert(value_);
        return *value_;
    }
    Output&& value() && {
        assert(value_);
        return std::move(*value_);
    }

private:
    explicit DecodeStep(Kind kind) : kind_(kind) {}

    Kind kind_;
    std::optional<Output> value_;
};

} // namespace orvanto
