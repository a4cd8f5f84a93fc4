#pragma once
// Reading the result back before it takes anyone's place, and checking it independently of how
// it was written: the document's bytes outside its old SALIDAS exactly, then a new SALIDAS as
// the document element's last child with the status block and one block per teacher, and the
// whole well-formed XML in the document's encoding.
//
// The result is read back piece by piece as it is written, from the file (what the disk was
// given, not what the writer meant), and the pieces are parsed on a thread of their own while
// the next ones are composed: the check costs little more time than the writing. Where no
// thread can be started, each piece is parsed as it is read.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "os/platform_file.hpp"
#include "xml/xml_document.hpp"

namespace thq::importer {

class ResultCheck {
public:
    // `document` is the outline of the document the result is made from; `shown` names the
    // result in messages. Both, and the file, outlive the check.
    ResultCheck(const data::XmlOutline& document, const platform::StagedFile& file,
                std::string shown);
    // Stops the reading where it stands (a run that failed while writing).
    ~ResultCheck();
    ResultCheck(const ResultCheck&) = delete;
    ResultCheck& operator=(const ResultCheck&) = delete;

    // The file holds `size` bytes now: reads back those not read yet and hands them on.
    void readBack(std::uint64_t size);
    // Once the whole result is written: waits for the reading to end, then throws an Internal
    // thq::Error naming the result when it is not as written (`written` bytes of new SALIDAS
    // with `teachers` teacher blocks).
    void finish(std::uint64_t written, std::size_t teachers);

    struct State;  // the pieces on their way and the parser's side

private:
    [[noreturn]] void fail(const std::string& why) const;

    const data::XmlOutline& document_;
    const platform::StagedFile& file_;
    std::string shown_;
    std::uint64_t readUpTo_ = 0;  // what was read back and handed on
    std::unique_ptr<State> state_;
};

}  // namespace thq::importer
