// A stand-in for the print module built for an earlier print interface: the loader must refuse it
// before anything of it runs.
#include <QObject>
#include <QtPlugin>

class EarlierPrintModule
{
public:
    virtual ~EarlierPrintModule() = default;
};
Q_DECLARE_INTERFACE(EarlierPrintModule, "org.vorlind.PrintModule/0")

class EarlierPrint : public QObject, public EarlierPrintModule
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.vorlind.PrintModule/0")
    Q_INTERFACES(EarlierPrintModule)
};

#include "print_module_fixture.moc"
