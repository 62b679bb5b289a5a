#pragma once
// How the stores tell the person about a file problem. Windows show a message
// box; tests record the texts.

#include <string>

namespace harvelle {

class Notifier {
public:
    virtual ~Notifier() = default;
    virtual void Notify(const std::string& text) = 0;
};

}  // namespace harvelle
