#pragma once
#include <memory>

class IfApp;
class QNetworkManager;

// The engine's network manager on the Asio stack, with the TLS material of the settings group
// "network" (keys of QNetworkTls; TLS stays off without them). Not started.
std::unique_ptr<QNetworkManager> makeNetworkManager(IfApp* app);
