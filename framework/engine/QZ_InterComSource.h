// What a receiver of InterCom message type 3 may ask its sender: the subject and body of the
// message being dispatched (null outside a dispatch). Implemented by the InterCom object of
// the parameter layer; valid only during the receiveMessage call.
#pragma once

class QZ_InterComSource
{
public:
    virtual ~QZ_InterComSource() = default;
    virtual const char* getCurrentSubject() = 0;
    virtual const char* getCurrentBody() = 0;
};
