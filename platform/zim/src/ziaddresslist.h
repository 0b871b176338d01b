#pragma once

#include <netdb.h>

// Owns the result of getaddrinfo() and frees it when it goes.
class ZiAddressList {
public:
    ZiAddressList() = default;
    explicit ZiAddressList(addrinfo* list)
        : m_list(list)
    {
    }
    ~ZiAddressList()
    {
        if (m_list)
            freeaddrinfo(m_list);
    }
    ZiAddressList(const ZiAddressList&) = delete;
    ZiAddressList& operator=(const ZiAddressList&) = delete;

    bool isEmpty() const { return !m_list; }
    const addrinfo* first() const { return m_list; }

private:
    addrinfo* m_list = nullptr;
};
