#pragma once

class IfFrame;

// Receives the pictures of a video parser, synchronously in the parser's thread. The frame stays valid
// during the call; keep a reference (addRef) to hold it longer.
class QVideoParserObserver
{
public:
    virtual ~QVideoParserObserver() = default;
    virtual void videoFrame(IfFrame* frame) = 0;
};
