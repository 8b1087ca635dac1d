#pragma once
// Inside the sockets layer: whether WSAStartup is in force.

namespace ztc::net {
bool Initialised();
}
