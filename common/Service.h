#pragma once

#include <utility>

namespace sarkova {

// A service of the program that a test may replace: the system's own, unless
// a stand-in has been put in its place. The interface alone names the place,
// so a test needs nothing but the interface to put a stand-in there.
template <class Interface> class ServiceSlot
{
public:
    static Interface* standIn() { return s_standIn; }
    // nullptr puts the system's own back.
    static void replace(Interface* standIn) { s_standIn = standIn; }

private:
    static inline Interface* s_standIn = nullptr;
};

template <class Interface, class Native> class Service
{
public:
    static Interface& get()
    {
        static Native native;
        Interface* standIn = ServiceSlot<Interface>::standIn();
        return standIn ? *standIn : native;
    }
    static void replace(Interface* standIn) { ServiceSlot<Interface>::replace(standIn); }
};

// Puts a stand-in in a service's place for the guard's lifetime; the service
// that was there before comes back when the guard ends, also when a test
// fails half-way.
template <class Interface> class StandIn
{
public:
    explicit StandIn(Interface& standIn) : m_previous(ServiceSlot<Interface>::standIn())
    {
        ServiceSlot<Interface>::replace(&standIn);
    }
    ~StandIn() { ServiceSlot<Interface>::replace(m_previous); }
    StandIn(const StandIn&) = delete;
    StandIn& operator=(const StandIn&) = delete;

private:
    Interface* m_previous;
};

} // namespace sarkova
