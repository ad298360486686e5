#include "WorkerPool.h"

#include <QThreadPool>

void KeepQtWorkerPoolFixed() {
    QThreadPool* pool = QThreadPool::globalInstance();
    pool->setMaxThreadCount(1);
    pool->setExpiryTimeout(-1);   // never ended for want of work, so never started again
}
