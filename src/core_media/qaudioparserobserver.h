#pragma once

class IfFrame;

// Receives the frames of an audio parser, synchronously in the parser's thread. The frame stays valid
// during the call; keep a reference (addRef) to hold it longer.
class QAudioParserObserver
{
public:
    virtual ~QAudioParserObserver() = default;
    virtual void audioFrame(IfFrame* frame) = 0;
};
