#pragma once
// Two ends of one real TCP connection on 127.0.0.1.
#include "WireHelpers.h"

struct TcpPair {
    int a = -1;  // the connecting end
    int b = -1;  // the accepted end

    TcpPair() {
        int port = 0;
        const int l = ListenLoopback(port, 1);
        a = ConnectLoopback(port);
        b = ::accept(l, nullptr, nullptr);
        ::close(l);
    }
    ~TcpPair() {
        if (a != -1) ::close(a);
        if (b != -1) ::close(b);
    }
    void CloseA() {
        ::close(a);
        a = -1;
    }
};
