// Memory or a thread that the system refuses a call. The games were written against calls that
// report a failure by their result, never by a C++ exception: a stand-in whose call needs memory
// (a buffer sized by a file or a caller) or a thread catches the refusal and returns that call's
// own failure code (E_OUTOFMEMORY, 0, null) instead. For the stand-ins only, not for game code.
#pragma once

#include <new>
#include <stdexcept>
#include <system_error>

// Gives what `body` returns; when the system refuses it memory (std::bad_alloc, or
// std::length_error for a size past any memory) or a thread (std::system_error), gives what
// `refused` returns for the reason instead. `refused` traces and makes the failure code.
template <class Body, class Refused>
auto RunOrRefuse(Body&& body, Refused&& refused) -> decltype(body())
{
    try {
        return body();
    } catch (const std::bad_alloc&) {
        return refused("not enough memory");
    } catch (const std::length_error&) {
        return refused("not enough memory");
    } catch (const std::system_error& e) {
        return refused(e.what());
    }
}
