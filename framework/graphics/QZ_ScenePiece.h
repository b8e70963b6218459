// A light or a lit primitive that a drawing context collects while a pane draws (lights
// first): the context prepares each one as it is added, and the primitives drawn later ask
// the lights through the context. The GUI layer's lights and primitives implement it.
#pragma once

class QZ_ScenePiece
{
public:
    // Takes the piece's place and colours as of now, for the drawing that follows.
    virtual void prepare() = 0;

protected:
    ~QZ_ScenePiece() = default;
};
