// Sealed exams: each file opens with its own exam code and no other, any
// change to it opens nothing, a file of the earlier version (sealed with
// the teacher's password) is refused with what to do; the process guard,
// the wiping of what was typed, and the teacher's password record.
#include "link/sellado.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QRegularExpression>
#include <QSet>
#include <cstdlib>
#include <string>

namespace {

using enlace::Secreto;

const std::string kTexto = "detector.D5 = siempre-encendido\ncilindro.B = lento 4\n";

Secreto Codigo(const char* c) {
  return enlace::CodigoTecleado(QString::fromLatin1(c));
}

std::string Texto(const std::optional<Secreto>& s) {
  return s ? std::string(s->Vista()) : std::string("(nada)");
}

TEST(CodigoExamen, IsSixteenCharactersInGroupsWithoutLookAlikes) {
  const QRegularExpression forma(QStringLiteral("^[2-9A-HJKMNP-Z]{4}(-[2-9A-HJKMNP-Z]{4}){3}$"));
  QSet<QString> vistos;
  QSet<QChar> letras;
  for (int i = 0; i < 300; ++i) {
    const QString codigo = enlace::NuevoCodigoExamen();
    EXPECT_TRUE(forma.match(codigo).hasMatch()) << codigo.toStdString();
    vistos.insert(codigo);
    for (QChar c : codigo) letras.insert(c);
  }
  EXPECT_EQ(vistos.size(), 300);
  // Every one of the 31 characters comes up, and none of 0 O 1 I L.
  EXPECT_EQ(letras.size(), 31 + 1);
  for (QChar c : QStringLiteral("0O1IL")) EXPECT_FALSE(letras.contains(c)) << c.toLatin1();
}

TEST(CodigoExamen, IsReadAsTypedWithoutSpacesDashesOrCase) {
  const struct {
    const char* tecleado;
    const char* leido;
  } casos[] = {
      {"K7WP-3MHD-Q9XA-T2RB", "K7WP3MHDQ9XAT2RB"},
      {"k7wp 3mhd q9xa t2rb", "K7WP3MHDQ9XAT2RB"},
      {"  K7WP3MHD-q9xaT2RB \t", "K7WP3MHDQ9XAT2RB"},
      {"", ""},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.tecleado);
    EXPECT_EQ(Codigo(c.tecleado).Vista(), c.leido);
  }
  // A letter outside ASCII is not taken for another one.
  EXPECT_EQ(enlace::CodigoTecleado(QStringLiteral("K7WÑ")).Vista(), "K7W?");
}

TEST(Sellado, ACodeOpensItsOwnExamAndNoOther) {
  const QString codigo = enlace::NuevoCodigoExamen();
  const QString otro = enlace::NuevoCodigoExamen();
  const QByteArray sellado = enlace::Sellar(kTexto, enlace::CodigoTecleado(QString(codigo)));
  const QByteArray otroSellado =
      enlace::Sellar("presion = baja\n", enlace::CodigoTecleado(QString(otro)));

  const QList<QByteArray> lineas = sellado.split('\n');
  ASSERT_EQ(lineas.size(), 3);
  EXPECT_EQ(lineas[0], QByteArray("MAQUETA-SELLADO 2"));
  // Salt, nonce, the text padded to 4 KiB and the tag.
  EXPECT_EQ(QByteArray::fromBase64(lineas[1]).size(), 16 + 24 + 4096 + 16);
  EXPECT_EQ(otroSellado.size(), sellado.size());
  EXPECT_FALSE(sellado.contains(codigo.toLatin1()));

  EXPECT_EQ(Texto(enlace::AbrirSellado(sellado, enlace::CodigoTecleado(QString(codigo)))), kTexto);
  // As a teacher reads it out: small letters, spaces for the dashes.
  QString dicho = codigo.toLower();
  dicho.replace(QLatin1Char('-'), QLatin1Char(' '));
  EXPECT_EQ(Texto(enlace::AbrirSellado(sellado, enlace::CodigoTecleado(dicho))), kTexto);
  QString problema;
  EXPECT_FALSE(enlace::AbrirSellado(sellado, enlace::CodigoTecleado(QString(otro)), &problema));
  EXPECT_EQ(problema, QStringLiteral("el código no es correcto, o el fichero sellado se ha "
                                     "modificado"));
  EXPECT_FALSE(enlace::AbrirSellado(otroSellado, enlace::CodigoTecleado(QString(codigo))));
  // One character wrong opens nothing.
  QString casi = codigo;
  casi[0] = casi[0] == QLatin1Char('A') ? QLatin1Char('B') : QLatin1Char('A');
  EXPECT_FALSE(enlace::AbrirSellado(sellado, enlace::CodigoTecleado(casi)));

  // Sealed twice, nothing of it repeats.
  const QByteArray otraVez = enlace::Sellar(kTexto, enlace::CodigoTecleado(QString(codigo)));
  const QByteArray a = QByteArray::fromBase64(lineas[1]);
  const QByteArray b = QByteArray::fromBase64(otraVez.split('\n')[1]);
  for (const auto& [desde, largo] : {std::pair{0, 16}, {16, 24}, {40, 16}}) {
    EXPECT_NE(a.mid(desde, largo), b.mid(desde, largo)) << desde;
  }
}

// "cilindro.B = lento 4" and low pressure, sealed under K7WP-3MHD-Q9XA-T2RB
// by another program with libsodium alone (Python through ctypes), as the
// format says: Argon2id (3 passes, 64 MiB) of the code, the text padded to
// 4 KiB, XChaCha20-Poly1305 with the header line as associated data.
const char kSelladoAjeno[] =
    "MAQUETA-SELLADO 2\n"
    "8ZBAvpu7KuTRrNKJeaeqGlzFyQGcdYwuosRqwbHr+kaeQp9FG9TsQtjreIovK4TGPehaL2u4+5r43JRjTWOEdYtmXt"
    "JPmI/kvrTC/HTi+KVJqgcmS1O+5bOZEWZW8vUjQ5Jp64OGAIRHylFeBAeiTiXllTvE/uNN3S3UXaiL6bV8W9U76B6A"
    "jd4Vqb+kEvtsNTAH6ImNyUjONdbeXTkDzoqxsUUi+O4RczVp48/w2CeuSG1qL6eDQz6QLvQJNFMm5a8SjpKfnEZP/U"
    "FAD3qJ021D3blmV8KKEjKIMpqhB+hqijISMNX5Jw5ZmceEdHf+EfetzZYO0AgTtTNybY2WBVOcCUVRphMd5Uj/luu8"
    "2MepsKTihbd17rbaTvm4kNPBhi9jP2BDGod7zz0cbux56Nc7AGJQJc0U57AbTbml8BXhTQvRqFWb+Fd8RzhfcMVUFt"
    "yOX6EAMpYsQG/6KUyJQe6rnyx7TlzwvNO4awEQcm0Wn29yyBYAy8nVxcembA5GNqgITYFo8s4WRWKeONl2Rpdx1r+P"
    "n82IHZVQ6L7+CC9D7++jcCVycTtbnsFiIEHgSnL4YT2+EL65n+gqflGs52t16OzzcFN/akMJPq7yOtaYd+NRUTJ3Vk"
    "WiCLvlh2x21HI51edQzZ9Z2W0zcdh0cHN3F4l6+ZiD0KhZ67waCW2hTxPXdkWizF/Est7I1y47ea6TZdBDgLp7aO1J"
    "4nIcgo6K+XKzQ0XC2yC2z4KnAjWIO38UciqOxmobD9wvjWoFwNK0lmDl1WBAC1N2C034KxeceaoovQf/RW6UAhRR0i"
    "XUhizQvf69tyNJ9fqYUk6Ivc/y8tPP3jYoxQdHHRZ4bMqngyyhjmZWoMduJXNPGboJqt03evqFSRHwW446tcYVOuWl"
    "NaHI5ord/GFaJj31wBEgg8jWzSc2xztIQ1HtptX5OIJf+qdtfb5xQVbKmcwaanzg/8dALps3wnWnrTrH3XO6aZRs+B"
    "p+FKwu3aQLxc1HUiW6+lAnzVcUCt+eL9oTIszAMDRz4diU5SJf4Z4hN+uw0uEFJ6SuOtWzL5lAgH9J1z5cpvC5YZ2E"
    "O3EIOcICvFEybuwgCU7b2wGGZ4WeduMcadsYKSwmUWD9IUC42DiSkNHnYb8sIjAFJxE3l92gWyZ2+v7aETXwwkKB7f"
    "5G6emUWdmGRHFen3E/yb5Ye/KdPxd5WDhfqCfSS7yX4hhGshCQEpqd5xbfs4y3jz4spBbzqoa4MSbllPkCUIxmpFz4"
    "MuDyA1vlJDDX/sMTVyM/v4E849/Y3c9KBYOr8Hno+dQQlaRTR/T+iJGpCb9pm+9UEdeKFDfImU97zm63iEAe/yGi4g"
    "BXNUEpU4RsRp4mOBmbZ3yYOGd8Uocqi1ri0cetdHVqQb2qmszQ9Ja9XFvBB8bBQRMzMiL6cJKV7y2Yx3nRJwLAKTKU"
    "nKWQufgBptmweEbOzDw+72bBtHAfX/YmVTZSSeMVikTHPUpsQTmr7kbKS/pC8yQFgPZ/jOPLeHKC3YDq8toUik5Zbx"
    "/xBE1/ecVfKjzui6LsWthLG/rhvO5sqEofDAog/RvUfP8QSFKQVuMcQYD6hLqoJ1GJ0TxG27Jj+oaLsMa8oWLEuaPy"
    "S75JCH3D1i7hpjARfXUehfEoR22paGT5+rlBaTfentZrngoPQMgp9MUWAYYYOwQNb06ANhIK1vwGrxY4c10OUgyJ/i"
    "hKYFspa4SBHQMgBqYUJ5bqzBT7nocX8tzVzmCgJJN/9KvfsVnbzl/pWzXxDu0vCnUPLybrxz31ohUAlaoBsaWBD9lt"
    "3ZypYQJVEwmmNT3eO6+wuGCm215pLOE5/Ug1CCX4bXtjhk+O4Fq6Qcz1X2AGP8LRFjHARKlVPHUbmrqkHmqFpTnGKW"
    "MBgWoijw0TYubcxXCNxxFAHAbIgxf8Jz0AU9NDkUVGh+bAF55U3Sk9GfnMCzAWeZu916keSlHus2RqApNKFt8QL/Ub"
    "ea2gmxhRLwAvry/8JnikC6oAbKaZhEN6kLd662YLNgMSxqVymqW0qt84Zas8TgwBX+lH5PgZUmN8KXLrDiquxSCP7r"
    "9nt5qrOye90TqI0k2zkyHUN3N3DkblF7kvuqV+sDRXkNK/CrOxkRDc9mqMTCBDPwMEEaI4Q1KMvQl68X+jSsJGi8W1"
    "lmHV+nuBuU/IecZXDtbWW4yu1YJ6NLWe7D3ONMt8AvhC5MLuyHuFz+UmYHJRgbeHblWizdk46Z+lJK0GGpTV3zhMWx"
    "P9kz+nmvMl0Cu90OpgwYP4KUUbKwz6m0Zbek4GMmCKrW0mOiQ5CzZKB4Yp/nisp5tVbYAawQVbm57pAjMVWjIXaq7T"
    "FNKDu7baiDNSjO04EL37giH658FGZvQC8qfiSZxbnVYXIOxX+GNKvTwO4eho9FhUSBbuCHw0tOfLmoLaff7Lsma8MW"
    "RsjTYDUyddypYziIoNBa5znUTGVkVyAzGjkZ+g2hqQvsOE7fADo3u9yjRC4PysJqiFHC8jC38mOebGj1Py5PET1Fnx"
    "SqHBqDMul3ACHyik5YZwYl3CIQIolZBmBFOm8UmlXEjGoXXeRWZShww5eppBwP00Habw2TXZM7o/klqNvl7ayjxdiQ"
    "BmbUR4GjDUiICXP5oW2s6q8jEYNHis+tLNkR4T12m85NYZt6KN/lEgsnKUXNIGxriJYP71vaOKHR67RhAkLJlSgxtD"
    "o1ypDXULofpmMiR2TC5xEoM138IeChInPtWH6kOg88ty0EJtR6PPVDD3FjfJUdz9hfvEF3ZTIXa6z3vLh+U1Y99P8D"
    "uTnMKzvtGjS7r/XqZgNcssaQrd69QYY4ybMa7HnN28UhmYAHN+YG2gcbCBHgrAZKFlVLpsfm38/2tf/yC+UPiYVxdS"
    "LyaK0DwX8q2ar6T4b+3X/bvDgFPp1HAE/Cmfhy6RcB8ApY+mBXjgS7Z3pj6fAlukLTlrECYED8M0j8fRDMkQaoZA6w"
    "pcOgwMp9Z7qAS4sxEg8jlJotXbDWnqToe84oE1a7LcUekNYRyADpO+uSrHbKJt+ekVlXOzD0kphbCqGcTWncXgI1sg"
    "fhpDFXKtHhppFTgm48YCXSa88ErqY5GQl6mgNb0EOYwRhi5sioSHsKFxbXucLW2yAoOjw2JX4izX6uyNOAks5bHSUK"
    "7GF4tR2InawWguHFSTczk5JOYxtWBwLFrg6Gb6KI3z/sfoZARpq2AV8BRWGVz3+1XIDZzbZGZ3xj1CcmOztUD7Rkn9"
    "SB9KRxI3okEgr+stYo5gDWOuHP0/0+CRORnmqmWtdXdToPPmoXKkdC9wW9IcGRhdY4AwBsgpB1qtgOSztr+sJbXFKP"
    "zxMYnG+2EbuIiH3hXKQylAtZJaJPNyqHTWVMiU6UrB44Y0KzopFPSDBAQuSPHizRhawtYMNfUUVHd1zCvNFv8XMtax"
    "wP1fPSAFI7j0vbsnv5dLw6PumSgwoFlhO9dD8SuD8J/ct1UyC6lgtp0gQavjnS+NmqLWa8xFNNP6yog0lEhbbr2TuT"
    "pXPU1KrPmcVwcnpEjBO61vw8fzPx8zYghgKukqieAwKd0PnXsrtXdvfkcaaMIyCjZiK97Oaw97qty9IGyPUlkPRHJI"
    "9vPmo/XpLgcumyRpmrVIhjh+oQpee4TYlida2wlrMuMTGH4qRdGP2G7feru+U4NiCnWXSuWyl7MOo3qvEBbgIdajGa"
    "1PEq1Zc4bE0bNsLiK+ghUrb/DuozDF7AYkudKauVjmqBC+4sL4uEeleDej9nVYVuDvteCEJdxLfcF7HuUD+8Yq5Bep"
    "n1adJ6d83I13vr+rKa0Sz3w9Pi60NvoyVahYKEbPGm7hA5Qk2kx0RR2Ym7kfwGm39UHQvLQWTBzAzeDBaewpBAPXPa"
    "rZ6C5kBU1QpOGoSOuNSHzp3fd2wMSy7eCJ5V2SywRFFCHN2AgwNadM6MOr8H3FXfKw6MTyxlpLQuWTN6yp5BBb+IjE"
    "0BUeXHK2YmTwl9jzeVH7BqIfzD4AGwqJgdR/2ZI66toViem43tx4cj8Dg4mpCOrWxGkOGhmieZzUq/2TPic0DWcJmX"
    "+Rbpl+E6g+LkPjK3DKJtVRKdSXE3fGUMMPhBd1Rm0xwNb0FEtZ+xBbNn/KhtO+/iKMCo2k4oYXonY0AQYv6/7a8ob9"
    "8tKe1YRW0lPTcs5Z5lWwzKy/+P61cZburcAjkdzb18B3c85vDzhWLeopfnAKAcgGq/yaP/w7SmYjPh3qURL7DDzI8p"
    "Bi2tOcBP/BBkPuWGlSTOp1JGTQah8C1Gb1PjzgMFICeE4o4LAImdjqgH4XRFAz9r1P3847bebIfwjLn5zP2+6Taipb"
    "Yv458n3tbVchV1xgWZi6iiT/CBLWM5TJTkrqLx07EzKqLDQPhG784vy/2vqrArVbeaKGw23T1lBs3WsDlhSr9+A/9p"
    "kBNYy/oUR3dnS0wV4GVnq8mLD55scsX0gWClH3g6SK8Fg4vHb8DxUZgDWBwLvm79j+tP0AWdZEUNIOZcxFEVqfET/d"
    "B8o2U/H9UngtNqdBDZlzl0DriVmCJlUqWU2iDpPLHOvxDI73pjNpIOjqe4cpPYT2iv5YRpcXiNKocHd9YOk4S9kAEl"
    "NjWRp1ZoVaLffSzDrYtlA81rSTQPJbFboiSjWJ/5xqSQebu76nYKCT+SCQ9kEDXExlnNKVty7gSqKp14gBtwFj3e59"
    "nsGeHemvvYQCLqxIPY2ariwWODN05/NC/a88CxAwWRQdasXdkFH6CQedwaXtAYfzM0fvSaQaAKLhuuWBx3rvJQq+Hd"
    "NjPZrXMOo9z66/jfg8d5NPIayu5K/vtCRS4hgzh3HlcsZfsWvTa0vN+eAQcFgVnoJMqkqtRjY6WFLJYRGWEHb2uvgj"
    "5uBWLT5xNl0uBUVlvGtoCPdDSw+kN4tQc4wuAVyXcMGSq+AIIUoS7BuDetBNuh+CWJTeVX0vif8Pf0ureV8GaYTQZp"
    "WGbiaqhV7888+6bUM2wj8T8pdzPhuA37BRk0bhKZvO/zoFWyNrAgD/fi7a9fyUOyEYwM8MjaokXuzCpWUsh0mCZk5i"
    "4aSRWpUYG/wWFzN6NryC9qC5HvLYh0IeLDwLtdnD450MOBqJAGeY8XjcYyOdFxe2RHbGChqAjs3F6RhFkV5lIDdLNW"
    "G0RaO2h8mILkbc/r1+rYqnMVP60Rhqf/cRpU7r4roi6iV+FohMtPptJhtYOuI1wao+wjOJQfzaCBIl7QXQ3bALWpCo"
    "FDuHgiTciXR6Bs514x8TbACEILmpbSK22mKU2dIGsdOMsQj6SIe/VgQ3WSi8+0KKsNgyCf6dgrc89iH4zhd5icEYN6"
    "ujUum0nhQcIqAG8MHrCgHn23GEUeRxFGXlP+krbS5w4cIGk/CqIg77txuuZYonKSJBCaqwI4h6a68I4zVxDaCcWiYQ"
    "msbbwoqtrcERQXYNe5ZS6CIbGCO1VB/pdnOvUa6yxIzjmc+femwXPV6ygpaGzAbV1XGfg3dUYaReCFF4oiKqnvaDwZ"
    "zZedDtxnRX2sl9Zi5j+g4hP0G4FieYj8vsRGYm+NMY3VYQ"
    "\n";

TEST(Sellado, OpensAnExamSealedByAnotherProgramToTheFormat) {
  QString problema;
  const auto abierto =
      enlace::AbrirSellado(kSelladoAjeno, Codigo("K7WP-3MHD-Q9XA-T2RB"), &problema);
  EXPECT_EQ(Texto(abierto), "presion = baja\ncilindro.B = lento 4\n") << problema.toStdString();
  EXPECT_FALSE(enlace::AbrirSellado(kSelladoAjeno, Codigo("K7WP-3MHD-Q9XA-T2RC")));
}

// Any change opens nothing, even with the right code; a file of another
// version or cut short is told before any key is derived.
TEST(Sellado, AChangedFileOrAnotherVersionOpensNothing) {
  const Secreto codigo = Codigo("K7WP-3MHD-Q9XA-T2RB");
  const QByteArray sellado = enlace::Sellar(kTexto, codigo);
  const QByteArray cabecera = sellado.left(sellado.indexOf('\n') + 1);
  const QByteArray cuerpo = sellado.mid(cabecera.size()).trimmed();
  const QByteArray bytes = QByteArray::fromBase64(cuerpo);
  const auto sellar = [&](const QByteArray& b) { return cabecera + b.toBase64() + '\n'; };
  const auto cambiado = [&](qsizetype en) {
    QByteArray b = bytes;
    b[en] = static_cast<char>(b[en] ^ 0x01);
    return sellar(b);
  };
  const QByteArray otro =
      QByteArray::fromBase64(enlace::Sellar("presion = baja\n", codigo).split('\n')[1]);
  const char* kModificado = "el código no es correcto, o el fichero sellado se ha modificado";
  const char* kCortado = "el fichero sellado está cortado o se ha modificado";
  const struct {
    const char* caso;
    QByteArray fichero;
    const char* dice;
    bool deForma;
  } casos[] = {
      {"a bit of the salt", cambiado(3), kModificado, false},
      {"a bit of the nonce", cambiado(20), kModificado, false},
      {"a bit of the text", cambiado(100), kModificado, false},
      {"a bit of the tag", cambiado(bytes.size() - 1), kModificado, false},
      {"the end cut off", sellar(bytes.chopped(7)), kModificado, false},
      {"another exam's text under this salt and nonce", sellar(bytes.left(40) + otro.mid(40)),
       kModificado, false},
      {"the header of a later version", "MAQUETA-SELLADO 3\n" + cuerpo + '\n',
       "está sellado con otra versión de maqueta", true},
      {"sealed by the earlier version, with the teacher's password",
       "MAQUETA-SELLADO 1\n" + cuerpo + '\n', "Vuelve a sellarlo", true},
      {"only the header", cabecera, kCortado, true},
      {"shorter than its salt and nonce", sellar(bytes.left(50)), kCortado, true},
      {"a character that is not base64", cabecera + "*" + cuerpo + '\n', kCortado, true},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.caso);
    EXPECT_TRUE(enlace::EsSellado(c.fichero));
    EXPECT_EQ(enlace::ProblemaForma(c.fichero).isEmpty(), !c.deForma);
    QString problema;
    EXPECT_FALSE(enlace::AbrirSellado(c.fichero, codigo, &problema));
    EXPECT_TRUE(problema.contains(QString::fromUtf8(c.dice))) << problema.toStdString();
  }
  EXPECT_EQ(Texto(enlace::AbrirSellado(sellado, codigo)), kTexto);
}

// Whether another process of the same user can open this one's memory.
bool OtroLeeMiMemoria() {
  const pid_t yo = getpid();
  const pid_t hijo = fork();
  if (hijo == 0) {
    const std::string ruta = "/proc/" + std::to_string(yo) + "/mem";
    const int fd = open(ruta.c_str(), O_RDONLY);
    _exit(fd >= 0 ? 0 : 1);
  }
  int estado = 0;
  return hijo > 0 && waitpid(hijo, &estado, 0) == hijo && WIFEXITED(estado) &&
         WEXITSTATUS(estado) == 0;
}

bool SinNucleo() {
  rlimit limite{};
  return getrlimit(RLIMIT_CORE, &limite) == 0 && limite.rlim_cur == 0 && limite.rlim_max == 0;
}

// Run as a user without privileges (root may read any process), with the
// memory readable to begin with, so that the change is the guard's.
void ComoUsuario() {
  if (getuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) std::exit(2);
  // A change of user makes a process non-dumpable by itself.
  prctl(PR_SET_DUMPABLE, 1, 0, 0, 0);
  if (!OtroLeeMiMemoria()) std::exit(3);
}

bool Protegido() {
  return prctl(PR_GET_DUMPABLE, 0, 0, 0, 0) == 0 && SinNucleo() && !OtroLeeMiMemoria();
}

// The guard is set at the step that takes a secret, in a child process of
// its own so that the rest of the suite runs as before.
TEST(ProtegerProceso, LeavesNoCoreAndNoMemoryToReadOnceASecretIsTaken) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        ComoUsuario();
        const bool hecho = enlace::ProtegerProceso();
        std::exit(hecho && Protegido() ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
  // Opening a sealed exam sets it, before the text is in memory.
  const QByteArray sellado = enlace::Sellar(kTexto, Codigo("ABCD"));
  EXPECT_EXIT(
      {
        ComoUsuario();
        const bool abierto = enlace::AbrirSellado(sellado, Codigo("ABCD")).has_value();
        std::exit(abierto && Protegido() ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

// What was typed is wiped where it lay, unless another string shares it,
// which keeps its text.
TEST(Secreto, TakingTypedTextWipesItsCharacters) {
  QString tecleada = QStringLiteral("Tiza roja ñ, larga");
  tecleada.detach();
  const QChar* donde = tecleada.constData();
  const qsizetype largo = tecleada.size();
  const Secreto clave = Secreto::DeTexto(tecleada);
  EXPECT_EQ(clave.Vista(), "Tiza roja ñ, larga");
  EXPECT_TRUE(tecleada.isEmpty());
  ASSERT_EQ(tecleada.constData(), donde);
  for (qsizetype i = 0; i < largo; ++i) EXPECT_EQ(donde[i], QChar(0)) << i;

  QString compartida = QStringLiteral("otra clave larga");
  compartida.detach();
  const QString otra = compartida;
  EXPECT_EQ(Secreto::DeTexto(compartida).Vista(), "otra clave larga");
  EXPECT_TRUE(compartida.isEmpty());
  EXPECT_EQ(otra, QStringLiteral("otra clave larga"));
}

TEST(ResumenClave, IsArgon2idAtItsCostAndOnlyThePasswordMatches) {
  QString clave = QStringLiteral("aula de neumática");
  const QByteArray resumen = enlace::ResumenClave(Secreto::DeTexto(clave));
  EXPECT_TRUE(resumen.startsWith("$argon2id$v=19$m=65536,t=3,p=1$")) << resumen.toStdString();
  EXPECT_TRUE(enlace::ResumenValido(resumen));
  const std::pair<QString, bool> casos[] = {
      {QStringLiteral("aula de neumática"), true},
      // The accent typed as a separate mark.
      {QStringLiteral("aula de neuma\u0301tica"), true},
      {QStringLiteral("aula de neumatica"), false},
      {QStringLiteral("Aula de neumática"), false},
      {QString(), false},
  };
  for (auto [candidata, correcta] : casos) {
    SCOPED_TRACE(candidata.toStdString());
    EXPECT_EQ(enlace::CoincideResumen(resumen, Secreto::DeTexto(candidata)), correcta);
  }
  // A record of a lower cost, or of the same cost but another algorithm,
  // is not one of this program's, even with the right password.
  QByteArray barato = resumen;
  barato.replace("t=3", "t=1");
  QByteArray otro = resumen;
  otro.replace("$argon2id$", "$argon2i$");
  for (const QByteArray& malo : {barato, otro, QByteArray("$argon2id$"), QByteArray()}) {
    SCOPED_TRACE(malo.toStdString());
    EXPECT_FALSE(enlace::ResumenValido(malo));
    QString c = QStringLiteral("aula de neumática");
    EXPECT_FALSE(enlace::CoincideResumen(malo, Secreto::DeTexto(c)));
  }
}

}  // namespace
