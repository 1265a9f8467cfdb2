// The check of the settings files before QSettings opens them: it looks at
// the very files QSettings reads, and names what is no regular file there.
#include "link/ajustes.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QSettings>
#include <QStandardPaths>
#include <filesystem>
#include <fstream>

namespace {

// The user's settings folder of this run (test_link's main sets it),
// emptied when the test ends.
class ConfiguracionPropia {
 public:
  ~ConfiguracionPropia() {
    std::error_code e;
    std::filesystem::remove_all(Ruta("maqueta"), e);
    std::filesystem::remove_all(Ruta("maqueta.ini"), e);
  }
  std::string Ruta(const char* nombre) const {
    return (QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + '/' +
            QString::fromLatin1(nombre))
        .toStdString();
  }
};

QString Usuario() {
  return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("maqueta"),
                   QStringLiteral("maqueta"))
      .fileName();
}

TEST(ProblemaAjustesUsuario, NamesAFifoAtTheFileQSettingsUses) {
  ConfiguracionPropia configuracion;
  EXPECT_EQ(enlace::ProblemaAjustesUsuario(), "");
  // Asked while nothing is there: QSettings would block on the FIFO.
  const std::string ini = Usuario().toStdString();
  EXPECT_EQ(ini, configuracion.Ruta("maqueta/maqueta.ini"));
  std::filesystem::create_directories(std::filesystem::path(ini).parent_path());
  ASSERT_EQ(::mkfifo(ini.c_str(), 0600), 0);
  EXPECT_EQ(enlace::ProblemaAjustesUsuario(),
            "No se puede usar el fichero de ajustes " + ini +
                ": es una tubería (FIFO), no un fichero normal. Quítalo de ahí y vuelve a abrir el "
                "programa, que empezará con los ajustes de siempre");
  std::filesystem::remove(ini);
  std::ofstream(ini) << "[comunicaciones]\npuerto=1\n";
  EXPECT_EQ(enlace::ProblemaAjustesUsuario(), "");
}

// QSettings also reads ~/.config/maqueta.ini, behind the application's own
// file: a folder there is named too.
TEST(ProblemaAjustesUsuario, LooksAlsoAtTheFileQSettingsReadsBehindIt) {
  ConfiguracionPropia configuracion;
  const std::string detras = configuracion.Ruta("maqueta.ini");
  std::ofstream(detras) << "[prueba]\nclave=de detrás\n";
  EXPECT_EQ(QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("maqueta"),
                      QStringLiteral("maqueta"))
                .value(QStringLiteral("prueba/clave"))
                .toString(),
            QStringLiteral("de detrás"))
      << "QSettings no longer reads the file behind: the check need not look at it";
  std::filesystem::remove(detras);
  std::filesystem::create_directory(detras);
  EXPECT_EQ(enlace::ProblemaAjustesUsuario(),
            "No se puede usar el fichero de ajustes " + detras +
                ": es una carpeta, no un fichero. Quítalo de ahí y vuelve a abrir el programa, "
                "que empezará con los ajustes de siempre");
}

}  // namespace
