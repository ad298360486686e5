#include "TrendLinks.h"

#include <QObject>
#include <QVariant>

int Tag(const QObject* control) { return control ? control->property("Tag").toInt() : 0; }
void SetTag(QObject* control, int tag) { control->setProperty("Tag", tag); }

bool IsCollecting(const TTrendLinks& links) { return Tag(links.startDrawingButton) == 1; }

std::string DeviceCaption(CDevice* device) { return device->GetName() + "(" + device->GetDeviceTypeStr() + ")"; }
