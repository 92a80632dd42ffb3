#pragma once
// Where a long text written in order goes in stretches as it is written, so that the whole of
// it is never held: the writer hands over what it wrote so far and writes on into the same
// room, and stretches that are written side by side go over straight from the rooms of the
// threads that wrote them.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace formloom {

class TextSink {
public:
    virtual ~TextSink() = default;

    // Takes `text` as the next stretch and leaves it empty, its room kept for what follows.
    virtual void take(std::string& text) = 0;

    // Takes `count` stretches next, in order, written side by side: write(g, room) writes
    // stretch g into `room` (empty; room that served before) and gives the part of it that is
    // the stretch.
    using StretchWriter = std::function<std::string_view(std::size_t g, std::string& room)>;
    virtual void takeSideBySide(std::size_t count, const StretchWriter& write) = 0;
};

} // namespace formloom
