#pragma once

// Entry header of the shared test fakes; each fake has its own header beside it.
