#pragma once

class IfApp;
class IfAppNetwork;

// The network hux gives its engine root: the Asio network manager and the command dispatcher that
// sends through it.
namespace huxnetwork {

IfAppNetwork* makeNetwork(IfApp* app);

} // namespace huxnetwork
