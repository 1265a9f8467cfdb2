// sudo maqueta --clave-profesor: the new password asked twice, refused when
// short or typed differently, and written where every user's program reads
// it. The terminal is played by a script of lines; the file goes to the
// test's own folder, trusted as if it were root's.
#include "app/clave.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <sstream>
#include <string>
#include <vector>

namespace {

const char* const kPregunta = "Clave nueva del profesor: ";
const char* const kRepita = "Repite la clave: ";

class ClaveProfesor : public ::testing::Test {
 protected:
  ClaveProfesor() {
    sistema.ruta = carpeta.filePath(QStringLiteral("maqueta/clave-profesor"));
    sistema.propietario = getuid();
  }
  // Answers the questions with `lineas`, then as at the end of the input.
  int Fijar(std::vector<std::string> lineas) {
    std::size_t siguiente = 0;
    return app::FijarClaveSistema(
        [&](const char* pregunta) -> std::optional<std::string> {
          preguntas.emplace_back(pregunta);
          if (siguiente == lineas.size()) return std::nullopt;
          return lineas[siguiente++];
        },
        salida, errores, sistema);
  }

  QTemporaryDir carpeta;
  ui::ClaveSistema sistema;
  std::vector<std::string> preguntas;
  std::ostringstream salida, errores;
};

TEST_F(ClaveProfesor, AskedAgainUntilLongEnoughAndTypedTheSameTwice) {
  EXPECT_EQ(
      Fijar({"pizarra-11c", "pizarra verde", "pizarra verd", "pizarra verde", "pizarra verde"}), 0)
      << errores.str();
  EXPECT_EQ(preguntas,
            (std::vector<std::string>{kPregunta, kPregunta, kRepita, kPregunta, kRepita}));
  EXPECT_EQ(errores.str(),
            "maqueta: La clave debe tener al menos 12 caracteres.\n"
            "maqueta: las dos claves no son iguales; escríbelas otra vez.\n");
  EXPECT_NE(salida.str().find("guardada en " + sistema.ruta.toStdString()), std::string::npos)
      << salida.str();

  const ui::LecturaClaveSistema leida = ui::LeerClaveSistema(sistema);
  ASSERT_EQ(leida.estado, ui::LecturaClaveSistema::kValida) << leida.problema.toStdString();
  EXPECT_TRUE(ui::Coincide(leida.registro, QStringLiteral("pizarra verde")));
  struct stat st {};
  ASSERT_EQ(stat(QFile::encodeName(sistema.ruta).constData(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0644u);
  EXPECT_EQ(st.st_uid, getuid());
}

// An empty line has the program make one up, as strong as an exam code; it
// is written only once typed back as shown.
TEST_F(ClaveProfesor, AnEmptyLineMakesUpAStrongPasswordTypedBackToConfirm) {
  const QRegularExpression forma(
      QStringLiteral("La clave nueva es ([2-9A-HJKMNP-Z]{4}(-[2-9A-HJKMNP-Z]{4}){3}) \\. "
                     "Apúntala y escríbela tal cual, en mayúsculas y con los guiones\\.\n"));
  for (const bool bienCopiada : {false, true}) {
    SCOPED_TRACE(bienCopiada);
    salida.str({});
    errores.str({});
    int vez = 0;
    QString inventada;
    const int estado = app::FijarClaveSistema(
        [&](const char*) -> std::optional<std::string> {
          if (vez++ == 0) return std::string();
          if (vez > 2) return std::nullopt;
          const QRegularExpressionMatch m = forma.match(QString::fromStdString(salida.str()));
          EXPECT_TRUE(m.hasMatch()) << salida.str();
          inventada = m.captured(1);
          return bienCopiada ? inventada.toStdString() : inventada.toLower().toStdString();
        },
        salida, errores, sistema);
    EXPECT_EQ(estado, bienCopiada ? 0 : 1) << errores.str();
    if (!bienCopiada) {
      EXPECT_FALSE(QFileInfo::exists(sistema.ruta));
      continue;
    }
    const ui::LecturaClaveSistema leida = ui::LeerClaveSistema(sistema);
    ASSERT_EQ(leida.estado, ui::LecturaClaveSistema::kValida) << leida.problema.toStdString();
    EXPECT_TRUE(ui::Coincide(leida.registro, inventada));
  }
}

// Nothing is written when the password never comes right, or the input
// ends (Ctrl+D) before it does.
TEST_F(ClaveProfesor, NothingIsWrittenWithoutAGoodPassword) {
  const std::vector<std::string> casos[] = {
      {"corta", "cortita", "1234567"},
      {"una clave larga", "otra clave larga", "una clave larga", "otra", "abc", "abc"},
      {"una clave larga"},
      {},
  };
  for (const auto& lineas : casos) {
    SCOPED_TRACE(::testing::PrintToString(lineas));
    errores.str({});
    EXPECT_EQ(Fijar(lineas), 1);
    EXPECT_FALSE(QFileInfo::exists(sistema.ruta));
    EXPECT_TRUE(errores.str().ends_with("maqueta: no se ha cambiado la clave del profesor.\n"))
        << errores.str();
  }
}

// Written into a folder that others may change, the file could be replaced:
// the administrator is told, and the status says it is not in force.
TEST_F(ClaveProfesor, AFolderOthersMayChangeIsReported) {
  const QString carpetaClave = QFileInfo(sistema.ruta).absolutePath();
  ASSERT_TRUE(QDir().mkpath(carpetaClave));
  ASSERT_EQ(chmod(QFile::encodeName(carpetaClave).constData(), 0777), 0);
  EXPECT_EQ(Fijar({"pizarra verde", "pizarra verde"}), 1);
  EXPECT_NE(
      errores.str().find("otros usuarios pueden cambiar la carpeta " + carpetaClave.toStdString()),
      std::string::npos)
      << errores.str();
}

}  // namespace
