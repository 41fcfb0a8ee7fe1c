#pragma once

#include <cstdint>
#include <string>

#include "fileops/InputSteps.h"
#include "fileops/Session.h"
#include "formats/FileFormat.h"

namespace tarvok {

// A source file as a format reads it: after every piece it counts the progress, pumps the
// front end's events and reads the abort flag, and at the end it makes sure the file has not
// grown, so an archive never holds less than a file that changed while it was read.
class PlainSourceFile : public PlainSource {
public:
    PlainSourceFile(Session& s, SourceFile& source) : s_(s), source_(source), input_(s.counters) {}

    std::uint64_t size() const override { return source_.size(); }
    std::int64_t read(std::uint8_t* buf, std::size_t n) override;
    bool endsHere() override;
    std::int64_t modifiedNs() const override { return source_.identity().modifiedNs; }

    bool abortRequested() override;

    bool aborted() const { return aborted_; }
    // Why the source could not be read whole, or empty.
    const std::string& readProblem() const { return readProblem_; }

private:
    std::int64_t stop(const char* problem);

    Session& s_;
    SourceFile& source_;
    InputInHand input_;
    std::uint64_t delivered_ = 0;
    bool stopped_ = false;
    bool aborted_ = false;
    std::string readProblem_;
};

}  // namespace tarvok
