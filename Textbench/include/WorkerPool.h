#pragma once
// Qt spreads a large image conversion of the window's painting (a backing
// store whose format differs from the screen's) over its global thread pool.
// Those threads, each with a wake-up descriptor of its own, are started as
// the painting asks for them and end after half a minute without work, so
// while the window keeps changing their number creeps up towards the number
// of processor cores. The simulator keeps that pool at one thread that
// stays: once the window has been painted, its threads and descriptors
// stay where they are.
void KeepQtWorkerPoolFixed();
