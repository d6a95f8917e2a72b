#pragma once

namespace sarkova {

// A platform service of the program: the system's own, unless a test has put
// a stand-in in its place.
template <class Interface, class Native> class Service
{
public:
    static Interface& get()
    {
        static Native native;
        return s_standIn ? *s_standIn : native;
    }
    // nullptr puts the system's own back.
    static void replace(Interface* standIn) { s_standIn = standIn; }

private:
    static inline Interface* s_standIn = nullptr;
};

} // namespace sarkova
