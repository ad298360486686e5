#include "platform/FormHelpers.h"

#include <QVariant>

namespace platform {

int Tag(const QObject* control) { return control ? control->property("Tag").toInt() : 0; }
void SetTag(QObject* control, int tag) { control->setProperty("Tag", tag); }

}  // namespace platform
