#include "WindowServices.h"

namespace radiruzadir::vadorudeda::vst3 {
namespace {

WindowServices* gInstalled = nullptr;

}   // namespace

WindowServices& windowServices()
{
    return gInstalled ? *gInstalled : platformWindowServices();
}

void setWindowServices(WindowServices* services)
{
    gInstalled = services;
}

}   // namespace radiruzadir::vadorudeda::vst3
